#include "formats/xlsx.h"

#include <unzip.h>
#include <tinyxml.h>

#include <cstring>
#include <map>

#include "core/codepage.h"
#include "core/lexical.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/cells.h"

namespace {

constexpr const char* kFormat = "XLSX";
// No part of a workbook this reader takes may unpack to more than this: a package that
// claims more is refused before anything is allocated.
constexpr std::uint64_t kMaxPartBytes = 1ull << 30;
constexpr std::int64_t kMaxRow = 1048576;
constexpr std::int64_t kMaxColumn = 16384;

enum class DateKind { kNone, kDay, kMonth };

// A number-format code's date kind: a y outside brackets and quotes makes it a date (with
// a d a day date, else a month date); letters in either case count.
DateKind FormatCodeKind(const char* code) {
    bool y = false, d = false, inBracket = false, inQuote = false;
    for (const char* p = code ? code : ""; *p; ++p) {
        const char c = *p;
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        if (inBracket) {
            if (c == ']') inBracket = false;
            continue;
        }
        if (c == '"') inQuote = true;
        else if (c == '[') inBracket = true;
        else if (c == '\\') { if (p[1]) ++p; }
        else if (c == 'y' || c == 'Y') y = true;
        else if (c == 'd' || c == 'D') d = true;
    }
    if (!y) return DateKind::kNone;
    return d ? DateKind::kDay : DateKind::kMonth;
}

// All the text of a string item: its own t, or the t of every rich-text run (phonetic
// runs left out).
std::string StringItemText(const TiXmlElement* si) {
    std::string out;
    for (const TiXmlElement* e = si->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Value(), "t") == 0) {
            if (const char* t = e->GetText()) out += t;
        } else if (std::strcmp(e->Value(), "r") == 0) {
            if (const TiXmlElement* t = e->FirstChildElement("t"))
                if (const char* s = t->GetText()) out += s;
        }
    }
    return Utf8ToCp1252(out);
}

bool SameNoCase(const char* a, const char* b) {
    return StrCmpNoCase(a, b) == 0;
}

}  // namespace

struct DataXLSX::Content {
    unzFile zip = nullptr;
    std::vector<std::string> strings;
    std::map<long, DateKind> formatKinds{{14, DateKind::kDay}, {15, DateKind::kDay}, {16, DateKind::kDay},
                                         {17, DateKind::kMonth}, {22, DateKind::kDay}};
    std::vector<DateKind> xfKinds;
    bool system1904 = false;
    TiXmlDocument sheet;
    const TiXmlElement* row = nullptr;
    const TiXmlElement* cell = nullptr;
    std::int64_t rowNumber = -1, nextColumn = 0;

    ~Content() {
        if (zip) unzClose(zip);
    }

    // Goes to the entry of the name (by case when exact); false when there is none.
    bool Locate(const char* name, bool exact) {
        if (unzGoToFirstFile(zip) != UNZ_OK) return false;
        char entry[512];
        do {
            unz_file_info info;
            if (unzGetCurrentFileInfo(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
            if (exact ? std::strcmp(entry, name) == 0 : SameNoCase(entry, name)) return true;
        } while (unzGoToNextFile(zip) == UNZ_OK);
        return false;
    }

    // Reads the current entry whole and parses it. The declared size bounds the read, and
    // an entry that unpacks to a different size is damaged.
    bool Parse(TiXmlDocument& doc, const char* name) {
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (info.uncompressed_size == 0) return false;
        if (info.uncompressed_size > kMaxPartBytes) RaiseDamagedSpreadsheet(kFormat, name);
        if (unzOpenCurrentFile(zip) != UNZ_OK) RaiseDamagedSpreadsheet(kFormat, name);
        std::string bytes(info.uncompressed_size, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const std::size_t want = std::min<std::size_t>(bytes.size() - got, 1u << 20);
            const int n = unzReadCurrentFile(zip, bytes.data() + got, static_cast<unsigned>(want));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        char extra;
        const bool more = got == bytes.size() && unzReadCurrentFile(zip, &extra, 1) > 0;
        const int closed = unzCloseCurrentFile(zip);
        if (got != bytes.size() || more || closed != UNZ_OK) RaiseDamagedSpreadsheet(kFormat, name);
        doc.Clear();
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
        return !doc.Error();
    }

    bool LoadPart(TiXmlDocument& doc, const char* name, bool exact = true) {
        return Locate(name, exact) && Parse(doc, name);
    }

    void ReadSharedStrings() {
        TiXmlDocument doc;
        if (!LoadPart(doc, "xl/sharedStrings.xml")) return;
        const TiXmlElement* sst = doc.RootElement();
        if (!sst || std::strcmp(sst->Value(), "sst") != 0) return;
        for (const TiXmlElement* si = sst->FirstChildElement("si"); si; si = si->NextSiblingElement("si"))
            strings.push_back(StringItemText(si));
    }

    void ReadStyles() {
        TiXmlDocument doc;
        if (!LoadPart(doc, "xl/styles.xml")) return;
        const TiXmlElement* root = doc.RootElement();
        if (!root || std::strcmp(root->Value(), "styleSheet") != 0) return;
        if (const TiXmlElement* fmts = root->FirstChildElement("numFmts"))
            for (const TiXmlElement* f = fmts->FirstChildElement("numFmt"); f; f = f->NextSiblingElement("numFmt")) {
                int id = 0;
                if (f->QueryIntAttribute("numFmtId", &id) != TIXML_SUCCESS) continue;
                formatKinds[id] = FormatCodeKind(f->Attribute("formatCode"));
            }
        if (const TiXmlElement* xfs = root->FirstChildElement("cellXfs"))
            for (const TiXmlElement* xf = xfs->FirstChildElement("xf"); xf; xf = xf->NextSiblingElement("xf")) {
                int id = -1;
                DateKind kind = DateKind::kNone;
                if (xf->QueryIntAttribute("numFmtId", &id) == TIXML_SUCCESS) {
                    auto it = formatKinds.find(id);
                    if (it != formatKinds.end()) kind = it->second;
                }
                xfKinds.push_back(kind);
            }
    }

    // The relationship targets of the workbook, by id, as part names.
    std::map<std::string, std::string> WorkbookRelations() {
        std::map<std::string, std::string> out;
        TiXmlDocument doc;
        if (!LoadPart(doc, "xl/_rels/workbook.xml.rels")) return out;
        const TiXmlElement* root = doc.RootElement();
        if (!root) return out;
        for (const TiXmlElement* r = root->FirstChildElement("Relationship"); r; r = r->NextSiblingElement("Relationship")) {
            const char* id = r->Attribute("Id");
            const char* target = r->Attribute("Target");
            if (!id || !target) continue;
            out[id] = target[0] == '/' ? std::string(target + 1) : "xl/" + std::string(target);
        }
        return out;
    }
};

DataXLSX::DataXLSX() = default;
DataXLSX::~DataXLSX() = default;

int DataXLSX::OpenFile() {
    CloseFile();
    sheets_.clear();
    if (!unit_ || !unit_->HasFileName()) return 0;
    content_ = std::make_unique<Content>();
    Content& c = *content_;
    c.zip = unzOpen(unit_->FileName());
    if (!c.zip) RaiseNotSpreadsheet(kFormat);
    c.ReadSharedStrings();
    c.ReadStyles();
    TiXmlDocument book;
    if (!c.LoadPart(book, "xl/workbook.xml")) RaiseNotSpreadsheet(kFormat);
    const TiXmlElement* root = book.RootElement();
    if (!root || std::strcmp(root->Value(), "workbook") != 0) RaiseNotSpreadsheet(kFormat);
    if (const TiXmlElement* pr = root->FirstChildElement("workbookPr"))
        if (const char* v = pr->Attribute("date1904")) {
            if (std::strcmp(v, "1") == 0) c.system1904 = true;
            if (std::strcmp(v, "0") == 0) c.system1904 = false;
        }
    // A sheet's part is the target of its relationship; without one, the part numbered
    // by the digits of its relationship id or else by its sheet id.
    const std::map<std::string, std::string> relations = c.WorkbookRelations();
    if (const TiXmlElement* list = root->FirstChildElement("sheets"))
        for (const TiXmlElement* s = list->FirstChildElement("sheet"); s; s = s->NextSiblingElement("sheet")) {
            SheetEntry e;
            e.name = s->Attribute("name") ? Utf8ToCp1252(s->Attribute("name")) : "";
            const char* rid = s->Attribute("r:id");
            auto it = rid ? relations.find(rid) : relations.end();
            if (it != relations.end()) {
                e.part = it->second;
            } else {
                std::string number;
                if (rid && std::strlen(rid) > 3) number = rid + 3;
                else if (const char* id = s->Attribute("sheetId")) number = id;
                e.part = "xl/worksheets/sheet" + number + ".xml";
            }
            sheets_.push_back(std::move(e));
        }
    const int chosen = FindSelectedSheet(sheets_, sheetGiven != 0 || !sheetName.empty(), sheetName);
    if (chosen < 0) {
        if (sheets_.empty()) RaiseNotSpreadsheet(kFormat);
        RaiseNoWorksheet(sheetName);
    }
    if (!SelectSheet(chosen)) RaiseNotSpreadsheet(kFormat);
    labels = 1;
    optionSet = 51;
    return 1;
}

int DataXLSX::SelectSheet(int i) {
    if (!content_ || i < 0 || i >= static_cast<int>(sheets_.size())) return 0;
    Content& c = *content_;
    const std::string& part = sheets_[static_cast<std::size_t>(i)].part;
    if (part.size() >= 256 || !c.Locate(part.c_str(), false)) return 0;
    if (!c.Parse(c.sheet, part.c_str())) RaiseDamagedSpreadsheet(kFormat, part.c_str());
    const TiXmlElement* root = c.sheet.RootElement();
    if (!root || std::strcmp(root->Value(), "worksheet") != 0) return 0;
    const TiXmlElement* data = root->FirstChildElement("sheetData");
    c.row = data ? data->FirstChildElement("row") : nullptr;
    c.cell = nullptr;
    c.rowNumber = -1;
    if (c.row) {
        int r = 0;
        c.rowNumber = c.row->QueryIntAttribute("r", &r) == TIXML_SUCCESS ? r - 1 : 0;
        c.cell = c.row->FirstChildElement("c");
    }
    c.nextColumn = 0;
    rows = columns = 0;
    return 1;
}

namespace {

// Splits a cell reference such as BC12 into its column and row from 0; false when it is
// not one within the sheet's bounds.
bool ParseCellReference(const char* ref, std::int64_t& row, std::int64_t& column) {
    std::int64_t col = 0, r = 0;
    const char* p = ref;
    int letters = 0;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        if (++letters > 3) return false;
        col = col * 26 + (lexical::UpperChar(*p) - 'A' + 1);
    }
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 7) return false;
        r = r * 10 + (*p - '0');
    }
    if (*p || letters == 0 || digits == 0 || col > kMaxColumn || r < 1 || r > kMaxRow) return false;
    row = r - 1;
    column = col - 1;
    return true;
}

}  // namespace

int DataXLSX::NextItem(std::int64_t& row, std::int64_t& column) {
    if (!content_) return kCellEndOfFile;
    Content& c = *content_;
    while (!c.cell) {
        if (!c.row) return kCellEndOfFile;
        c.row = c.row->NextSiblingElement("row");
        if (!c.row) return kCellEndOfFile;
        int r = 0;
        c.rowNumber = c.row->QueryIntAttribute("r", &r) == TIXML_SUCCESS ? r - 1 : c.rowNumber + 1;
        if (c.rowNumber < 0 || c.rowNumber >= kMaxRow) RaiseDamagedSpreadsheet(kFormat, "a row number is out of range");
        c.nextColumn = 0;
        c.cell = c.row->FirstChildElement("c");
    }
    const TiXmlElement* cell = c.cell;
    c.cell = cell->NextSiblingElement("c");
    // A cell without a reference follows the one before it in its row.
    if (const char* ref = cell->Attribute("r")) {
        if (!ParseCellReference(ref, row, column)) RaiseDamagedSpreadsheet(kFormat, "a cell reference is not valid");
    } else {
        if (c.nextColumn >= kMaxColumn) RaiseDamagedSpreadsheet(kFormat, "a row has too many cells");
        row = std::max<std::int64_t>(c.rowNumber, 0);
        column = c.nextColumn;
    }
    c.nextColumn = column + 1;
    const char* type = cell->Attribute("t");
    const TiXmlElement* v = cell->FirstChildElement("v");
    if (type && std::strcmp(type, "inlineStr") == 0) {
        const TiXmlElement* is = cell->FirstChildElement("is");
        if (!is) return kCellNone;
        SetCellText(StringItemText(is).c_str());
        return ClassifyText();
    }
    if (!v) return kCellNone;
    const char* text = v->GetText() ? v->GetText() : "";
    if (type && std::strcmp(type, "s") == 0) {
        char* end = nullptr;
        const long index = std::strtol(text, &end, 10);
        if (end == text || *end || index < 0 || static_cast<std::size_t>(index) >= c.strings.size())
            RaiseDamagedSpreadsheet(kFormat, "a shared-string index is out of range");
        SetCellText(c.strings[static_cast<std::size_t>(index)].c_str());
        return ClassifyText();
    }
    SetCellText(Utf8ToCp1252(text).c_str());
    int style = -1;
    if ((!type || std::strcmp(type, "n") == 0) && cell->QueryIntAttribute("s", &style) == TIXML_SUCCESS && style >= 0 &&
        static_cast<std::size_t>(style) < c.xfKinds.size()) {
        const DateKind kind = c.xfKinds[static_cast<std::size_t>(style)];
        const double serial = CellTextToReal(text);
        if (kind != DateKind::kNone && IsValidValue(serial)) {
            char date[32];
            SerialDateText(serial, c.system1904, kind == DateKind::kMonth, date, sizeof date);
            SetCellText(date);
        }
    }
    return ClassifyText();
}

void DataXLSX::CloseFile() {
    content_.reset();
}
