// The requests of the instructions that move data through the data formats: DATA reads
// series from a data file into the workspace, COPY writes workspace series to a file,
// READ and WRITE take values from and give values to the table formats. The handlers
// turn the parsed instruction into a request; formats/dataexchange.h carries it out.
#pragma once
#include "eval/write.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entryarray.h"

class SERIES;

struct DataRequest {
    int organization = 1;  // 0 series in columns, 1 in rows, 2 all cells one series
    std::string unit;      // empty: "DATA"
    std::string format;    // empty: FREE
    int compact = 1;       // 1 average .. 7 last
    std::int64_t select = 0;
    bool labels = true;
    bool missingGiven = false;
    double missing = 0;
    bool verbose = false;
    bool blankIsMissing = false;
    std::string sheet;
    std::string dateForm;
    std::int64_t skip = 0, top = 0, left = 0, bottom = 0, right = 0;  // 0: not given
    std::string like;  // empty: "*"
    std::string sql, queryUnit, server;  // a database's query, and its server login
    Entry start = kNotGiven, end = kNotGiven;
    bool listGiven = false;  // a series list was given (else all series of the file)
    std::vector<SERIES*> series;
};

struct CopyRequest {
    int organization = 1;  // 0 series in columns, 1 in rows
    std::string unit;      // empty: "COPY"
    std::string format;    // empty: FREE
    bool dates = false;
    std::int64_t across = 4;
    bool header = false;
    bool verbose = false;
    std::string picture;
    const void* smplCode = nullptr;  // compiled SMPL= expression
    Entry start = kNotGiven, end = kNotGiven;
    std::vector<SERIES*> series;
};

// READ in a table format: a reader of the format, attached to its unit, hands out one
// value at a time from the cell block, row by row.
class TableValueReader {
public:
    virtual ~TableValueReader() = default;
    // Each read gives 0 for a value, -1 at the end of the current row and -2 at the end
    // of the data.
    virtual int ReadInteger(std::int64_t& out) = 0;
    virtual int ReadReal(double& out) = 0;
    virtual int ReadComplex(double& re, double& im) = 0;
    virtual int ReadShortText(char* out17) = 0;
    virtual int ReadLongText(char* out256) = 0;
    virtual void NextRow() = 0;
    // 1: values run on from row to row; 2: each row of an array starts a row (spreadsheets,
    // FORTRAN formats); 3: arrays are found in the file by their names (MATLAB files).
    virtual int Mode() const = 0;
    // Mode 3: the array of the name becomes the one read; its rows and columns.
    virtual void SelectArray(const char* name, std::int64_t& rows, std::int64_t& columns) = 0;
};

struct ValueReadRequest {
    std::string format;  // the FORMAT text
    std::string unit;
    std::string sheet;   // empty: none
    std::int64_t top = 0, left = 0, bottom = 0, right = 0;  // from 1; 0: not given
};
