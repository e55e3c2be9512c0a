// MATLAB MAT-files: Level 5 (tagged data elements, matrices possibly inside zlib-compressed
// elements, either byte order) and Level 4 (a run of plain matrix headers and values). The
// numeric two-dimensional matrices of a file form its list of matrices. With SHEET one of
// them is read as a table, each column a series; without it every matrix gives one series,
// named after it, of its first column.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tableread.h"

class DataMatlab final : public ETableRead {
public:
    const char* FormatName() override { return "MATLAB"; }
    const char* Description() override { return "MATLAB .MAT"; }
    int AllowsOrganization1() override { return 0; }
    int CanReadWithoutLabels() override { return 1; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    double TextToReal() override { return currentNumber; }
    void CloseFile() override;

    // READ looks arrays up by name: one missing from the file is error 1851.
    bool namedArrays = false;

    struct Matrix {
        std::string name;
        std::int64_t rows = 0, columns = 0;
        int type = 0;            // value type: 1 int8 .. 6 uint32, 7 single, 9 double
        bool little = true;
        std::size_t buffer = 0;  // 0 the file, else 1 + the index of an inflated element
        std::size_t offset = 0;  // where the values start
    };

private:
    void WalkLevel5();
    bool WalkLevel4();
    // Enters the matrix element in [begin, end) of a buffer into the list when it is a
    // numeric two-dimensional matrix.
    void AddMatrix(std::size_t buffer, std::size_t begin, std::size_t end, bool little);
    const std::vector<unsigned char>& Buffer(std::size_t index) const { return index == 0 ? bytes_ : inflated_[index - 1]; }
    // The value of element `index` (column by column) of a matrix; its cell kind.
    int Value(const Matrix& m, std::int64_t index, double& value) const;
    // The kind of the number just read into currentNumber (missing when it cannot be stored).
    int Delivered(int kind);
    std::vector<unsigned char> bytes_;
    std::vector<std::vector<unsigned char>> inflated_;
    std::vector<Matrix> matrices_;
    bool single_ = true;  // one series from each matrix
    std::int64_t selected_ = 0, element_ = 0, column_ = 0;
    bool named_ = false;
};

// Inflates a zlib stream: error 1820 for a stream that does not inflate or that would
// expand beyond the limit.
std::vector<unsigned char> InflateMatlabElement(const unsigned char* data, std::size_t size, std::size_t limit);
