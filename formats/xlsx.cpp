#include "formats/xlsx.h"

#include <unzip.h>
#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/codepage.h"
#include "core/lexical.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/sheetrows.h"

namespace {

constexpr const char* kFormat = "XLSX";
// No part of a workbook this reader takes may unpack to more than this: a package that
// claims more is refused before anything is allocated.
constexpr std::uint64_t kMaxPartBytes = 1ull << 30;
// Deflate packs at most about 1032 bytes into one: a part that claims to unpack to more
// than this many times the bytes it takes in the package (or that claims more packed bytes
// than the package has) is damaged, and is refused before its size is allocated.
constexpr std::uint64_t kMostInflation = 1032;
// The parts read as document trees (the workbook, its relationships, the styles, and the
// worksheet without its rows) may hold this many nodes and this many more for each byte of
// the package, and never more than kMostTreeNodes: such a part packs to a byte or more a
// node, while a few kilobytes of packed empty elements would unpack to millions of nodes
// of a few hundred bytes each. The tree stays in proportion to the file.
constexpr std::uint64_t kTreeNodesFloor = 1u << 17;
constexpr std::uint64_t kTreeNodesPerFileByte = 4;
constexpr std::uint64_t kMostTreeNodes = 1u << 20;
constexpr std::int64_t kMaxRow = 1048576;
constexpr std::int64_t kMaxColumn = 16384;
// Zero bytes after a part's text. The parser steps over a UTF-8 character by the length
// its first byte announces, so a damaged part that ends in such a byte would send it past
// the terminator, into memory that is not the text's.
constexpr std::size_t kParsePadding = 8;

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

// All the text of a string item, in UTF-8: its own t, or the t of every rich-text run
// (phonetic runs left out).
std::string StringItemUtf8(const TiXmlElement* si) {
    std::string out;
    for (const TiXmlElement* e = si->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Value(), "t") == 0) {
            if (const char* t = e->GetText()) out += t;
        } else if (std::strcmp(e->Value(), "r") == 0) {
            if (const TiXmlElement* t = e->FirstChildElement("t"))
                if (const char* s = t->GetText()) out += s;
        }
    }
    return out;
}

// A cell element of a document as the row scanner gives its cells.
void CellOfElement(const TiXmlElement* c, SheetCell& cell) {
    const char* r = c->Attribute("r");
    const char* t = c->Attribute("t");
    const char* s = c->Attribute("s");
    cell.hasReference = r != nullptr;
    cell.reference = r ? r : "";
    cell.hasType = t != nullptr;
    cell.type = t ? t : "";
    cell.hasStyle = s != nullptr;
    cell.style = s ? s : "";
    const TiXmlElement* v = c->FirstChildElement("v");
    cell.hasValue = v != nullptr;
    cell.value = v && v->GetText() ? v->GetText() : "";
    const TiXmlElement* is = c->FirstChildElement("is");
    cell.hasInline = is != nullptr;
    cell.inlineText = is ? StringItemUtf8(is) : "";
}

bool SameNoCase(const char* a, const char* b) {
    return StrCmpNoCase(a, b) == 0;
}

}  // namespace

struct DataXLSX::Content {
    unzFile zip = nullptr;
    std::uint64_t fileBytes = 0;  // the package's size on disk
    // The shared strings one after another, each ended by a NUL, and where each starts: a
    // table of millions of short strings takes little more than its text.
    std::string stringText;
    std::vector<std::size_t> stringStarts;
    std::map<long, DateKind> formatKinds{{14, DateKind::kDay}, {15, DateKind::kDay}, {16, DateKind::kDay},
                                         {17, DateKind::kMonth}, {22, DateKind::kDay}};
    std::vector<DateKind> xfKinds;
    bool system1904 = false;
    TiXmlDocument sheet;
    // The worksheet's rows are read by the row scanner from its text: a whole worksheet
    // held as a document takes about twenty times its own size, and building and freeing
    // it costs more than reading the cells. `rowsText` holds the part, the scanner its
    // sheetData's content. A sheet parsed whole (its rows could not be told apart from the
    // rest) is walked in its document instead: `row` and `cell` are its elements.
    std::string rowsText, sheetPart;
    std::unique_ptr<SheetRowScanner> scanner;
    const TiXmlElement* row = nullptr;
    const TiXmlElement* cell = nullptr;
    bool inRow = false;
    SheetCell current;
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

    // Reads the current entry whole into bytes, kParsePadding zero bytes after it; false
    // when it is empty. The declared size bounds the read, and an entry that unpacks to a
    // different size is damaged.
    bool Read(std::string& bytes, const char* name) {
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (info.uncompressed_size == 0) return false;
        if (info.uncompressed_size > kMaxPartBytes || info.compressed_size > fileBytes ||
            info.uncompressed_size > kMostInflation * info.compressed_size + 1024)
            RaiseDamagedSpreadsheet(kFormat, name);
        if (unzOpenCurrentFile(zip) != UNZ_OK) RaiseDamagedSpreadsheet(kFormat, name);
        bytes.reserve(info.uncompressed_size + kParsePadding);
        bytes.assign(info.uncompressed_size, '\0');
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
        bytes.append(kParsePadding, '\0');
        return true;
    }

    // Reads the current entry and parses it.
    bool Parse(TiXmlDocument& doc, const char* name) {
        std::string bytes;
        if (!Read(bytes, name)) return false;
        return ParseText(doc, bytes, name);
    }

    // A part that nests its elements too deep, whose tree would outgrow the package, or
    // with an element of too many attributes is damaged: refused before it is parsed (the
    // parse's time would grow with the square of the depth or of the attributes).
    bool ParseText(TiXmlDocument& doc, const std::string& bytes, const char* name) const {
        const std::uint64_t nodes = std::min(kMostTreeNodes, kTreeNodesFloor + kTreeNodesPerFileByte * fileBytes);
        if (!XmlTreeWithinBounds(bytes.data(), bytes.size(), static_cast<std::size_t>(nodes)))
            RaiseDamagedSpreadsheet(kFormat, name);
        doc.Clear();
        doc.SetTabSize(0);  // no line and column kept for every node
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
        return !doc.Error();
    }

    // Reads the worksheet of the current entry: the document without its rows, whose text
    // goes to the row scanner. A worksheet whose rows cannot be told apart from the rest by
    // their tags (none, or tags that do not stand where a well-formed sheet has them) is
    // parsed whole, rows and all.
    bool ParseSheet(const char* name);
    // Moves to the next row of the sheet (its r attribute in number); false after the last.
    bool NextRow(bool& hasNumber, int& number);
    // The next cell of the row into `current`; false at the row's end.
    bool NextCell();

    bool LoadPart(TiXmlDocument& doc, const char* name, bool exact = true) {
        return Locate(name, exact) && Parse(doc, name);
    }

    // The table is read by the row scanner, without a document: it may hold millions of
    // strings, and a tree of them would take many times the text.
    void ReadSharedStrings();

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

namespace {

// The place of the first start tag of the element (tag: "<" and its name) in the text, and
// the place just after that tag; npos when there is none or when it closes itself.
std::size_t ContentStart(const std::string& text, const char* tag, std::size_t& after) {
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        std::size_t p = at + std::strlen(tag);
        if (p < text.size() && (text[p] == '\0' || std::strchr(">/ \t\r\n", text[p]) == nullptr)) continue;
        char quote = 0;
        for (; p < text.size(); ++p) {
            const char ch = text[p];
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                if (text[p - 1] == '/') return std::string::npos;
                after = p + 1;
                return at;
            }
        }
        return std::string::npos;
    }
    return std::string::npos;
}

constexpr const char* kRowsMark = "vosk-rows-taken-out";

}  // namespace

void DataXLSX::Content::ReadSharedStrings() {
    const char* const name = "xl/sharedStrings.xml";
    std::string text;
    if (!Locate(name, true) || !Read(text, name)) return;
    std::size_t first = 0;
    if (ContentStart(text, "<sst", first) == std::string::npos) return;
    const std::size_t close = text.rfind("</sst");
    if (close == std::string::npos || close < first) RaiseDamagedSpreadsheet(kFormat, name);
    SheetRowScanner table(text.data() + first, text.data() + close);
    for (std::string item; table.NextString(item);) {
        stringStarts.push_back(stringText.size());
        stringText += Utf8ToCp1252(item);
        stringText += '\0';
    }
    if (table.Damaged()) RaiseDamagedSpreadsheet(kFormat, name);
}

bool DataXLSX::Content::ParseSheet(const char* name) {
    row = cell = nullptr;
    inRow = false;
    scanner.reset();
    sheetPart = name;
    if (!Read(rowsText, name)) return false;
    std::size_t first = 0;
    const std::size_t open = ContentStart(rowsText, "<sheetData", first);
    const std::size_t close = open == std::string::npos ? open : rowsText.rfind("</sheetData");
    if (close != std::string::npos && close >= first) {
        // The document without its rows, a mark in their place: the sheet's own sheetData
        // must hold the mark, else the rows were not where they were looked for.
        std::string outline = rowsText.substr(0, first);
        outline += '<';
        outline += kRowsMark;
        outline += "/>";
        outline.append(rowsText, close, std::string::npos);
        if (ParseText(sheet, outline, name)) {
            const TiXmlElement* root = sheet.RootElement();
            const TiXmlElement* data = root ? root->FirstChildElement("sheetData") : nullptr;
            const TiXmlElement* mark = data ? data->FirstChildElement() : nullptr;
            if (mark && std::strcmp(mark->Value(), kRowsMark) == 0 && !mark->NextSiblingElement()) {
                scanner = std::make_unique<SheetRowScanner>(rowsText.data() + first, rowsText.data() + close);
                return true;
            }
        }
    }
    const bool parsed = ParseText(sheet, rowsText, name);
    std::string().swap(rowsText);
    if (const TiXmlElement* root = parsed ? sheet.RootElement() : nullptr)
        if (const TiXmlElement* data = root->FirstChildElement("sheetData")) row = data->FirstChildElement("row");
    return parsed;
}

bool DataXLSX::Content::NextRow(bool& hasNumber, int& number) {
    if (scanner) {
        if (scanner->NextRow(hasNumber, number)) return true;
        if (scanner->Damaged()) RaiseDamagedSpreadsheet(kFormat, sheetPart.c_str());
        return false;
    }
    // A sheet parsed whole: its next row element.
    if (inRow) row = row ? row->NextSiblingElement("row") : nullptr;
    if (!row) return false;
    inRow = true;
    hasNumber = row->QueryIntAttribute("r", &number) == TIXML_SUCCESS;
    cell = row->FirstChildElement("c");
    return true;
}

bool DataXLSX::Content::NextCell() {
    if (scanner) {
        if (scanner->NextCell(current)) return true;
        if (scanner->Damaged()) RaiseDamagedSpreadsheet(kFormat, sheetPart.c_str());
        return false;
    }
    if (!cell) return false;
    CellOfElement(cell, current);
    cell = cell->NextSiblingElement("c");
    return true;
}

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
    struct stat status;
    if (::stat(unit_->FileName(), &status) != 0) RaiseNotSpreadsheet(kFormat);
    c.fileBytes = static_cast<std::uint64_t>(status.st_size);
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
    if (!c.ParseSheet(part.c_str())) RaiseDamagedSpreadsheet(kFormat, part.c_str());
    const TiXmlElement* root = c.sheet.RootElement();
    if (!root || std::strcmp(root->Value(), "worksheet") != 0) return 0;
    c.rowNumber = -1;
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
    while (!c.NextCell()) {
        bool hasNumber = false;
        int r = 0;
        // The first row without a number is the first of the sheet, the others follow.
        if (!c.NextRow(hasNumber, r)) return kCellEndOfFile;
        c.rowNumber = hasNumber ? r - 1 : c.rowNumber < 0 ? 0 : c.rowNumber + 1;
        if (c.rowNumber < 0 || c.rowNumber >= kMaxRow) RaiseDamagedSpreadsheet(kFormat, "a row number is out of range");
        c.nextColumn = 0;
    }
    const SheetCell& cell = c.current;
    // A cell without a reference follows the one before it in its row.
    if (cell.hasReference) {
        if (!ParseCellReference(cell.reference.c_str(), row, column))
            RaiseDamagedSpreadsheet(kFormat, "a cell reference is not valid");
    } else {
        if (c.nextColumn >= kMaxColumn) RaiseDamagedSpreadsheet(kFormat, "a row has too many cells");
        row = std::max<std::int64_t>(c.rowNumber, 0);
        column = c.nextColumn;
    }
    c.nextColumn = column + 1;
    if (cell.hasType && cell.type.size() == 9 && cell.type == "inlineStr") {
        if (!cell.hasInline) return kCellNone;
        SetCellText(Utf8ToCp1252(cell.inlineText).c_str());
        return ClassifyText();
    }
    if (!cell.hasValue) return kCellNone;
    const std::string& text = cell.value;
    if (cell.hasType && cell.type.size() == 1 && cell.type[0] == 's') {
        char* end = nullptr;
        const long index = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end || index < 0 || static_cast<std::size_t>(index) >= c.stringStarts.size())
            RaiseDamagedSpreadsheet(kFormat, "a shared-string index is out of range");
        SetCellText(c.stringText.data() + c.stringStarts[static_cast<std::size_t>(index)]);
        return ClassifyText();
    }
    int style = -1;
    DateKind kind = DateKind::kNone;
    if ((!cell.hasType || (cell.type.size() == 1 && cell.type[0] == 'n')) && cell.hasStyle &&
        std::sscanf(cell.style.c_str(), "%d", &style) == 1 &&
        style >= 0 && static_cast<std::size_t>(style) < c.xfKinds.size())
        kind = c.xfKinds[static_cast<std::size_t>(style)];
    if (kind == DateKind::kNone) {
        // The usual value, a number, goes straight to the converter (the text as the cell
        // buffer would hold it: its first 255 characters).
        if (const int number = ParsePlainNumber(text.data(), std::min(text.size(), kCellTextSize - 1), currentNumber)) {
            numberReady = true;
            return number;
        }
    }
    // Numbers, the usual values, are ASCII and need no conversion.
    bool ascii = true;
    for (const char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    SetCellText(ascii ? text.c_str() : Utf8ToCp1252(text).c_str());
    if (kind != DateKind::kNone) {
        const double serial = CellTextToReal(text.c_str());
        if (IsValidValue(serial)) {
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
