// REPORT: a program builds a table of its own over several instructions (define, add
// values, format, sort) and finally shows it, prints it to a unit or exports it in a table
// format. Without USE every instruction works on one current user report, kept in locked
// memory so that it outlives workspace resets until the program ends.
//
// After adding, %REPORTROW and %REPORTCOL give the row and column (from 1) where values
// laid the same way would continue; after tagging, %REPORTTAGROW and %REPORTTAGCOL give
// the tagged cell.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/state.h"
#include "core/units.h"
#include "formats/reportwriters.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "regression/reportwriter.h"
#include "sources/category/numformat.h"

namespace {

constexpr OptionDescriptor kReportOptions[] = {
    {"ACTION", OptionKind::Choice, 0, "DEFINE MODIFY FORMAT SHOW SORT", 2},
    {"HLABELS", OptionKind::Expression, kTypeVectorString, nullptr, 0},
    {"VLABELS", OptionKind::Expression, kTypeVectorString, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
    {"ROW", OptionKind::Choice, 0, "INPUT NEW CURRENT FIND", 1},
    {"COLUMN", OptionKind::Choice, 0, "INPUT NEW CURRENT", 1},
    {"STRING", OptionKind::Text, 0, nullptr, 0},
    {"ATROW", OptionKind::Integer, 0, nullptr, 0},
    {"ATCOL", OptionKind::Integer, 0, nullptr, 0},
    {"TOROW", OptionKind::Integer, 0, nullptr, 0},
    {"TOCOL", OptionKind::Integer, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"REGRESSION", OptionKind::Switch, 0, nullptr, 0},
    {"EXTRA", OptionKind::Choice, 0, "STDERRS TSTATS BOTH NEITHER", 1},
    {"ARRANGE", OptionKind::Choice, 0, "NAME POSITION", 1},
    {"SPECIAL", OptionKind::Choice, 0, "NONE ONESTAR TWOSTARS THREESTARS PARENS BRACKETS", 1},
    {"PART", OptionKind::Choice, 0, "HEADER BODY FOOTER", 1},
    {"FILLBY", OptionKind::Choice, 0, "ROWS COLUMNS", 1},
    {"SPAN", OptionKind::Switch, 0, nullptr, 0},
    {"ALIGN", OptionKind::Choice, 0, "LEFT CENTER RIGHT DECIMAL", 0},
    {"TAG", OptionKind::Choice, 0, "MAXIMUM MINIMUM", 0},
    {"HLINES", OptionKind::Switch, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"BYCOL", OptionKind::Integer, 0, nullptr, 1},
    {"USE", OptionKind::Object, kTypeReport, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kAction = OptionIndex(kReportOptions, "ACTION");
constexpr auto kHLabels = OptionIndex(kReportOptions, "HLABELS");
constexpr auto kVLabels = OptionIndex(kReportOptions, "VLABELS");
constexpr auto kPicture = OptionIndex(kReportOptions, "PICTURE");
constexpr auto kWidth = OptionIndex(kReportOptions, "WIDTH");
constexpr auto kRow = OptionIndex(kReportOptions, "ROW");
constexpr auto kColumn = OptionIndex(kReportOptions, "COLUMN");
constexpr auto kString = OptionIndex(kReportOptions, "STRING");
constexpr auto kAtRow = OptionIndex(kReportOptions, "ATROW");
constexpr auto kAtCol = OptionIndex(kReportOptions, "ATCOL");
constexpr auto kToRow = OptionIndex(kReportOptions, "TOROW");
constexpr auto kToCol = OptionIndex(kReportOptions, "TOCOL");
constexpr auto kWindow = OptionIndex(kReportOptions, "WINDOW");
constexpr auto kUnit = OptionIndex(kReportOptions, "UNIT");
constexpr auto kRegression = OptionIndex(kReportOptions, "REGRESSION");
constexpr auto kExtra = OptionIndex(kReportOptions, "EXTRA");
constexpr auto kArrange = OptionIndex(kReportOptions, "ARRANGE");
constexpr auto kSpecial = OptionIndex(kReportOptions, "SPECIAL");
constexpr auto kFillBy = OptionIndex(kReportOptions, "FILLBY");
constexpr auto kSpan = OptionIndex(kReportOptions, "SPAN");
constexpr auto kAlign = OptionIndex(kReportOptions, "ALIGN");
constexpr auto kTag = OptionIndex(kReportOptions, "TAG");
constexpr auto kFormat = OptionIndex(kReportOptions, "FORMAT");
constexpr auto kByCol = OptionIndex(kReportOptions, "BYCOL");
constexpr auto kUse = OptionIndex(kReportOptions, "USE");
constexpr auto kTitle = OptionIndex(kReportOptions, "TITLE");

enum Action { kDefine = 1, kModify, kFormatCells, kShow, kSort };
enum Place { kAtInput = 1, kAtNew, kAtCurrent, kAtFound };

// The current user report, the session's: it is locked, and outlives a workspace reset.
struct CurrentReport {
    SPREADREPORT* report = nullptr;
};
SPREADREPORT*& CurrentUserReport() {
    return TheSession().stores.Get<CurrentReport>().report;
}

// The report USE names (a new name becomes a report variable), else the current user
// report, made on first use.
SPREADREPORT& ChosenReport(const InstructionView& p) {
    if (p.OptionGiven(kUse)) {
        if (auto* named = p.OptionObject<SPREADREPORT>(kUse)) return *named;
        const char* name = p.OptionObjectName(kUse);
        if (!name || !*name || LookupSymbol(name)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        SPREADREPORT* made = NewSpreadReport(kPoolPermanent);
        DeclareSymbol(name, kSymbolVariable, kTypeReport, made, kScopeGlobal);
        return *made;
    }
    SPREADREPORT*& current = CurrentUserReport();
    if (!current) current = NewSpreadReport(kPoolLocked);
    return *current;
}

// A label of a text vector: at most 255 characters, trailing blanks, tabs and the bytes
// 0xA0 and 0xFE removed.
std::string TrimmedLabel(const char* text, std::size_t most) {
    std::string s(text, strnlen(text, most));
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        if (c != ' ' && c != '\t' && c != 0xA0 && c != 0xFE) break;
        s.pop_back();
    }
    return s;
}

// The text of element i (from 1) of a LABEL or STRING array.
std::string TextElement(MATRIX* array, std::int64_t i) {
    const auto* element = static_cast<const char*>(MATRIX::VectorElement(array, i));
    if (!element) return {};
    if (array->elementType == kTypeLabel) return TrimmedLabel(element, 16);
    return TrimmedLabel(element + kStringRecordText, kReportTextMax);
}

// The labels of a HLABELS or VLABELS vector; 601 when it has no data.
std::vector<std::string> LabelVector(const InstructionView& p, CodeOption k) {
    TypeCode type = 0;
    Word value[2] = {};
    if (!EvaluateCodeOnce(p.OptionCode(k), type, value)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    MATRIX* array = ArrayValue(type, value[0]);
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    const TypeCode element = array->elementType;
    if (element != kTypeLabel && element != kTypeString) p.BadInput();
    std::vector<std::string> out;
    for (std::int64_t i = 1; i <= MATRIX::ElementCount(array); ++i) out.push_back(TextElement(array, i));
    return out;
}

void Define(const InstructionView& p, SPREADREPORT& report) {
    report.Clear();
    report.SetTitle(p.OptionGiven(kTitle) && p.OptionText(kTitle) ? p.OptionText(kTitle) : "User Report");
    if (p.OptionGiven(kHLabels)) {
        const std::vector<std::string> labels = LabelVector(p, kHLabels);
        for (std::size_t k = 0; k < labels.size(); ++k)
            report.DefineColumn(static_cast<std::int64_t>(k), static_cast<std::int64_t>(labels[k].size()), 'N',
                                labels[k].c_str(), kCellCentre);
    }
    if (p.OptionGiven(kVLabels)) {
        const std::vector<std::string> labels = LabelVector(p, kVLabels);
        for (std::size_t k = 0; k < labels.size(); ++k)
            report.PutText(static_cast<std::int64_t>(k), 0, kCellLeft, labels[k].c_str());
    }
    // Column 0 holds the row labels (those of VLABELS, or those REGRESSION writes), so
    // the first column added to is column 1 either way.
    report.SetCurrentRow(0);
    report.SetCurrentColumn(0);
    SetScalarVariable("%REPORTCOL", 0);
    SetScalarVariable("%REPORTROW", 0);
}

// The coefficients of the last regression in the next column, on the rows of their
// labels (ARRANGE=NAME) or by position from ATROW; standard errors and t-statistics below
// each coefficient in parentheses.
void AddRegression(const InstructionView& p, SPREADREPORT& report) {
    const RegResults& last = LastRegression();
    if (!(last.flags & kResultCoefficients) || !last.coefficients || !last.labels) RaiseErrorHere(Msg::NoLastRegression);
    const std::int64_t column = std::max<std::int64_t>(report.CurrentColumn() + 1, 1);
    report.SetCurrentColumn(column);
    const std::int64_t extra = p.OptionInteger(kExtra);
    const bool errors = extra == 1 || extra == 3;
    const bool tstats = extra == 2 || extra == 3;
    const std::int64_t perRegressor = extra == 3 ? 3 : extra == 4 ? 1 : 2;
    const bool byPosition = p.OptionInteger(kArrange) == 2;
    // Positions count from ATROW, from the first row when it is not given: a start before
    // the first row would send the first coefficient to a new row at the bottom and move
    // every other one a row above its label.
    const std::int64_t firstRow = std::max<std::int64_t>(p.OptionInteger(kAtRow), 1) - 1;
    constexpr std::int64_t kDecorated = kCellParens | kCellDecimal;
    std::int64_t nextRow = -1;
    for (std::int64_t k = 0; k < last.total; ++k) {
        const std::string label = TrimmedLabel(last.labels + k * kTermLabelBytes, kTermLabelBytes - 1);
        std::int64_t row = byPosition ? firstRow + perRegressor * k : report.FindRowByLabel(label.c_str());
        if (row < 0 || row >= report.Rows()) {
            row = report.Rows();
            report.EnsureSize(row + perRegressor, report.Columns());
            report.PutText(row, 0, kCellLeft, label.c_str());
        }
        report.PutReal(row, column, kCellRight, last.coefficients[k]);
        std::int64_t at = row;
        if (errors && last.stderrs) report.PutReal(++at, column, kDecorated, last.stderrs[k]);
        if (tstats && last.tstats) report.PutReal(++at, column, kDecorated, last.tstats[k]);
        nextRow = at + 1;
    }
    SetScalarVariable("%REPORTCOL", column + 1);
    if (nextRow >= 0) SetScalarVariable("%REPORTROW", nextRow + 1);
}

std::int64_t DecorationFlags(std::int64_t special) {
    constexpr std::int64_t kFlags[] = {0, 0, kCellStar1, kCellStar2, kCellStar3, kCellParens, kCellBrackets};
    return special >= 1 && special <= 6 ? kFlags[special] : 0;
}

// The alignment flags of ALIGN; 0 when it is not given.
std::int64_t AlignmentFlags(const InstructionView& p) {
    switch (p.OptionInteger(kAlign)) {
    case 1: return kCellLeft;
    case 2: return kCellCentre;
    case 3: return kCellRight;
    case 4: return kCellDecimal;
    default: return 0;
    }
}

// Where the values go and how the position moves.
struct Cursor {
    SPREADREPORT& report;
    std::int64_t row;
    std::int64_t column;
    bool down;             // FILLBY=COLUMNS
    std::int64_t flags;    // decoration and span
    std::int64_t align;    // ALIGN, or 0 for the default by kind
    std::int64_t spanEnd;  // with SPAN
    std::int64_t lastRow = -1, lastColumn = -1;

    std::int64_t Flags(bool number) const { return flags | (align ? align : number ? kCellRight : kCellLeft); }
    void Wrote(std::int64_t r, std::int64_t c) {
        lastRow = std::max(lastRow, r);
        lastColumn = std::max(lastColumn, c);
    }
    void Integer(std::int64_t r, std::int64_t c, std::int64_t v) {
        report.PutInteger(r, c, Flags(true), v);
        Wrote(r, c);
    }
    void Real(std::int64_t r, std::int64_t c, double v) {
        report.PutReal(r, c, Flags(true), v);
        Wrote(r, c);
    }
    void Text(std::int64_t r, std::int64_t c, const std::string& text) {
        if (flags & kCellSpan)
            report.PutTextSpan(r, c, spanEnd, Flags(false), text.c_str());
        else
            report.PutText(r, c, Flags(false), text.c_str());
        Wrote(r, c);
    }
    void Advance(std::int64_t n) { (down ? row : column) += n; }
};

void PutScalar(Cursor& at, TypeCode type, const Word value[2]) {
    switch (type) {
    case kTypeInteger:
        at.Integer(at.row, at.column, static_cast<std::int64_t>(value[0]));
        break;
    case kTypeReal: {
        double v;
        std::memcpy(&v, &value[0], sizeof v);
        at.Real(at.row, at.column, v);
        break;
    }
    case kTypeComplex: {
        double re, im;
        std::memcpy(&re, &value[0], sizeof re);
        std::memcpy(&im, &value[1], sizeof im);
        // The two parts side by side.
        at.Real(at.row, at.column, re);
        at.Real(at.row, at.column + 1, im);
        at.Advance(at.down ? 1 : 2);
        return;
    }
    case kTypeLabel: {
        char text[17] = {};
        std::memcpy(text, value, 16);
        at.Text(at.row, at.column, TrimmedLabel(text, 16));
        break;
    }
    default: {
        const char* text = WordText(value[0]);
        at.Text(at.row, at.column, text ? TrimmedLabel(text, kReportTextMax) : std::string());
    }
    }
    at.Advance(1);
}

// One element of an array at (r, c).
void PutElement(Cursor& at, MATRIX* array, const void* element, std::int64_t r, std::int64_t c) {
    if (!element) return;
    switch (array->elementType) {
    case kTypeInteger: at.Integer(r, c, *static_cast<const std::int64_t*>(element)); break;
    case kTypeReal: at.Real(r, c, *static_cast<const double*>(element)); break;
    case kTypeLabel: at.Text(r, c, TrimmedLabel(static_cast<const char*>(element), 16)); break;
    case kTypeString:
        at.Text(r, c, TrimmedLabel(static_cast<const char*>(element) + kStringRecordText, kReportTextMax));
        break;
    default: break;
    }
}

// A vector along the fill direction, a rectangular array as its rows and columns, a
// symmetric one as its lower triangle; the position moves past it.
void PutArray(const InstructionView& p, Cursor& at, TypeCode type, MATRIX* array) {
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    const TypeCode element = array->elementType;
    if (element != kTypeInteger && element != kTypeReal && element != kTypeLabel && element != kTypeString)
        p.BadInput();
    const int kind = KindOf(type);
    if (kind == kKindVector) {
        const std::int64_t n = MATRIX::ElementCount(array);
        for (std::int64_t i = 0; i < n; ++i)
            PutElement(at, array, MATRIX::VectorElement(array, i + 1), at.down ? at.row + i : at.row,
                       at.down ? at.column : at.column + i);
        at.Advance(n);
    } else if (kind == kKindSymmetric || kind == kKindPacked) {
        const std::int64_t n = array->rows;
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                PutElement(at, array, MATRIX::SymmetricElement(array, i + 1, j + 1), at.row + i, at.column + j);
        at.Advance(n);
    } else {
        const std::int64_t rows = array->rows, columns = array->columns;
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < columns; ++j)
                PutElement(at, array, MATRIX::Element(array, i + 1, j + 1), at.row + i, at.column + j);
        at.Advance(at.down ? rows : columns);
    }
}

void AddValues(const InstructionView& p, SPREADREPORT& report) {
    std::int64_t flags = DecorationFlags(p.OptionInteger(kSpecial));
    const std::int64_t toCol = p.OptionInteger(kToCol);
    if (p.Switch(kSpan)) flags |= kCellSpan;

    std::int64_t row = -1;
    switch (p.OptionInteger(kRow)) {
    case kAtInput: row = p.OptionInteger(kAtRow) - 1; break;
    case kAtCurrent: row = report.CurrentRow(); break;
    case kAtFound: {
        const char* label = p.OptionText(kString);
        const std::string text = label ? TrimmedLabel(label, kReportTextMax) : std::string();
        row = report.FindRowByLabel(text.c_str());
        if (row < 0) {
            row = report.Rows();
            report.PutText(row, 0, kCellLeft, text.c_str());
        }
        break;
    }
    default: break;
    }
    if (row < 0) row = report.Rows();
    std::int64_t column = p.OptionInteger(kColumn) == kAtInput ? p.OptionInteger(kAtCol) - 1
                          : p.OptionInteger(kColumn) == kAtCurrent ? report.CurrentColumn()
                                                                    : -1;
    if (column < 0) column = report.CurrentColumn() + 1;

    Cursor at{report, row, column, p.OptionInteger(kFillBy) == 2, flags, AlignmentFlags(p),
              toCol > 0 ? toCol - 1 : kReportLast};
    if (p.ParameterCount() == 0) {
        // No values: the cell there takes the decoration and the alignment.
        ReportCell cell;
        if (report.GetCell(row, column, cell)) {
            std::int64_t keep = cell.flags & ~kCellDecorationBits;
            if (at.align) keep &= ~kCellAlignmentBits;
            report.SetCellValue(row, column, keep | (flags & kCellDecorationBits) | at.align);
        }
        return;
    }
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        // A parameter without a value ends the instruction.
        if (!p.ParameterGiven(i)) return;
        Word value[2];
        const TypeCode type = p.ParameterValue(i, value);
        const int kind = KindOf(type);
        if (type == kTypeReport) {
            if (auto* source = reinterpret_cast<SPREADREPORT*>(value[0])) {
                report.CopyCellsFrom(*source, at.row, at.column);
                at.Wrote(at.row + std::max<std::int64_t>(source->Rows() - 1, 0),
                         at.column + std::max<std::int64_t>(source->Columns() - 1, 0));
            }
        } else if (kind >= kKindVector && kind <= kKindMatrix) {
            PutArray(p, at, type, ArrayValue(type, value[0]));
        } else if (kind == kKindScalar && type >= kTypeInteger && type <= kTypeString) {
            PutScalar(at, type, value);
        } else {
            p.BadInput();
        }
    }
    // The last cell written becomes the current one.
    if (at.lastRow >= 0) {
        report.SetCurrentRow(at.down ? at.lastRow : at.row);
        report.SetCurrentColumn(at.down ? at.column : at.lastColumn);
    }
    SetScalarVariable("%REPORTCOL", at.column + 1);
    SetScalarVariable("%REPORTROW", at.row + 1);
}

// A block of rows ATROW..TOROW and columns ATCOL..TOCOL (0: from the first, to the last).
struct Block {
    std::int64_t firstRow, lastRow, firstColumn, lastColumn;
};
Block BlockOf(const InstructionView& p) {
    const auto from = [&](IntegerOption k) { return p.OptionInteger(k) > 0 ? p.OptionInteger(k) - 1 : kReportFirst; };
    const auto to = [&](IntegerOption k) { return p.OptionInteger(k) > 0 ? p.OptionInteger(k) - 1 : kReportLast; };
    return {from(kAtRow), to(kToRow), from(kAtCol), to(kToCol)};
}

void FormatCells(const InstructionView& p, SPREADREPORT& report) {
    const Block b = BlockOf(p);
    const std::int64_t decoration = DecorationFlags(p.OptionInteger(kSpecial));
    const std::int64_t align = AlignmentFlags(p);
    if (p.OptionInteger(kTag) > 0) {
        std::int64_t row = -1, column = -1;
        report.FindExtremeCell(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn, p.OptionInteger(kTag) == 1, row,
                               column);
        // A block without a valid number has nothing to tag: the variables are then 0.
        if (row >= 0) {
            report.SetDecorations(row, row, column, column, decoration);
            if (align) report.SetAlignment(row, row, column, column, align);
        }
        SetScalarVariable("%REPORTTAGROW", row + 1);
        SetScalarVariable("%REPORTTAGCOL", column + 1);
    }
    const char* picture = p.OptionGiven(kPicture) ? p.OptionText(kPicture) : nullptr;
    char format[64] = {};
    if (picture) std::snprintf(format, sizeof format, "%s", picture);
    if (picture && PictureToNumberFormat(format)) {
        report.SetPicture(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn, format);
        if (p.OptionInteger(kWidth) > 0)
            report.SetMinColumnWidth(b.firstColumn, b.lastColumn, p.OptionInteger(kWidth));
    } else if (p.OptionInteger(kWidth) > 0) {
        report.SetCommonFormat(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn, p.OptionInteger(kWidth));
    }
    if (align && p.OptionInteger(kTag) == 0) report.SetAlignment(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn, align);
    if (p.OptionInteger(kTag) == 0 && decoration)
        report.SetDecorations(b.firstRow, b.lastRow, b.firstColumn, b.lastColumn, decoration);
}

void Show(const InstructionView& p, SPREADREPORT& report) {
    report.FitColumnWidths(kReportAllColumns);
    const char* unitName = p.OptionGiven(kUnit) ? p.OptionText(kUnit) : nullptr;
    if (p.OptionGiven(kWindow)) {
        // A batch run has no report windows: the report is printed on the output.
        ShowReport(report, p.OptionText(kWindow));
    } else if (p.OptionGiven(kFormat) && p.OptionText(kFormat)) {
        ExportReportToUnit(report, p.OptionText(kFormat), unitName ? unitName : "COPY");
    } else if (unitName && *unitName) {
        if (UNIT* unit = OpenUnit(unitName, kOpenWriteText)) {
            report.RenderText(unit);
            unit->FlushLine();
        }
    } else {
        ShowReport(report);
    }
}

void InstrReport() {
    const InstructionView p;
    SPREADREPORT& report = ChosenReport(p);
    switch (p.OptionInteger(kAction)) {
    case kDefine: Define(p, report); break;
    case kFormatCells: FormatCells(p, report); break;
    case kShow: Show(p, report); break;
    case kSort: {
        const Block b = BlockOf(p);
        report.SortRows(std::max<std::int64_t>(p.OptionInteger(kByCol), 1) - 1, std::max<std::int64_t>(b.firstRow, 0),
                        b.lastRow == kReportLast ? kReportLast : b.lastRow + 1);
        break;
    }
    default:
        if (p.Switch(kRegression))
            AddRegression(p, report);
        else
            AddValues(p, report);
    }
}

}  // namespace

std::span<const InstructionRecord> ReportInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("REPORT", kReportOptions, "REPORT(ACTION=DEFINE|MODIFY|FORMAT|SHOW|SORT,options) values",
                              InstrReport),
    };
    return kRecords;
}
