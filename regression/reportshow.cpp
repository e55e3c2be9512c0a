// The report table's presentation: display texts, width fitting and the text rendering.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "regression/report.h"
#include "sources/formatio/formatcore.h"
#include "sources/formatio/printf.h"

namespace {

// Turns stored cells into display texts, fits column widths to the cells and prints the table as
// aligned text or hands it to the window hooks. FormatCell makes the text of a cell:
// FitColumnWidths measures it for real cells and RenderText prints it, so the two agree on
// pictures and decorations. Fitting has to precede printing, since fields, rule lines and point
// alignment are built from the fitted values; RenderText therefore fits all columns itself.
// ShowReport picks the destination from the one shared hook record.
constexpr std::size_t kRuleLineMax = 1024;

// A picture is used only when it holds exactly one real conversion and nothing that
// would take a further argument; anything else shows the value with "%lf".
bool UsablePicture(const char* picture) {
    if (!picture) return false;
    int reals = 0;
    for (const char* p = picture; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // A doubled percent sign takes no argument, so "%.1lf%%" still counts as one conversion
        // and is accepted.
        if (*p == '%') continue;
        while (*p && std::strchr("-+ 0#^", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        while (*p && std::strchr("hlLqjz", *p)) ++p;
        // The test for the end comes first because strchr also finds the terminating zero: a
        // picture ending in "%" would otherwise pass and the loop would step beyond the string. A
        // "*" width is refused here too, as it would need a second argument.
        if (!*p || !std::strchr("fFeEgG", *p)) return false;
        ++reals;
    }
    return reals == 1;
}

int IntegerTextLength(std::int64_t v) {
    // Negating in unsigned arithmetic avoids the overflow that -v has for the smallest 64-bit
    // value. For -120 the loop counts three digits and the sign makes the length 4.
    std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    int digits = 1;
    while (a >= 10) {
        a /= 10;
        ++digits;
    }
    return digits + (v < 0 ? 1 : 0);
}

// With several alignment bits set the first test wins: right, then left, then decimal. Flags
// without these bits mean centred, which also covers a missing cell.
int AlignmentOf(std::int64_t flags) {
    if (flags & kCellRight) return kAlignRight;
    if (flags & kCellLeft) return kAlignLeft;
    if (flags & kCellDecimal) return kAlignDecimal;
    return kAlignCentre;
}

void AppendCapped(std::string& s, const char* text) {
    s += text;
    if (s.size() > static_cast<std::size_t>(kReportTextMax)) s.resize(kReportTextMax);
}

}  // namespace

// Prints the bare value into body, decorates it and copies the result out. A missing cell gives
// empty text, value 0.0 and kDisplayEmpty. The width and picture in info are left as the caller
// had them.
int SPREADREPORT::FormatCell(std::int64_t row, std::int64_t column, char* text, double& value,
                             CellDisplayInfo& info, int& kind) const {
    ReportCell cell;
    if (!GetCell(row, column, cell)) {
        cell.kind = kCellEmpty;
        cell.flags = 0;
        cell.spanEnd = kReportNoSpan;
    }
    int alignment = AlignmentOf(cell.flags);
    char body[kReportTextMax + 1] = {};
    value = 0.0;
    switch (cell.kind) {
    case kCellText:
        // body is zero-filled and one byte longer than the copy limit, so a text that fills the
        // limit still ends in a zero.
        std::strncpy(body, cell.text, kReportTextMax);
        kind = kDisplayText;
        if (alignment == kAlignDecimal) alignment = kAlignLeft;
        break;
    case kCellInteger:
        BufPrintf(body, "%ld", cell.integer);
        value = static_cast<double>(cell.integer);
        kind = kDisplayInteger;
        break;
    case kCellReal: {
        const char* picture = GetPicture(row, column);
        if (!UsablePicture(picture)) picture = "%lf";
        const FmtArg packed[] = {FmtArg(cell.real), FmtArg()};
        FormatArgsToBuffer(body, sizeof body, picture, FmtArgs(packed, 1), kFormatLenient);
        value = cell.real;
        kind = kDisplayReal;
        break;
    }
    default:
        kind = kDisplayEmpty;
        break;
    }
    std::string shown = body;
    // An empty text gets no decoration, so a blank cell never shows as "()". Parentheses win over
    // brackets, while the star flags add up: kCellStar1 with kCellStar2 gives three stars.
    if (!shown.empty()) {
        if (cell.flags & kCellParens)
            shown = "(" + shown + ")";
        else if (cell.flags & kCellBrackets)
            shown = "[" + shown + "]";
        if (cell.flags & kCellStar1) AppendCapped(shown, "*");
        if (cell.flags & kCellStar2) AppendCapped(shown, "**");
        if (cell.flags & kCellStar3) AppendCapped(shown, "***");
        // Parentheses around 255 characters make 257, and without a star flag AppendCapped has not
        // run. This cut keeps the text and its zero within the caller's 256 bytes.
        if (shown.size() > static_cast<std::size_t>(kReportTextMax)) shown.resize(kReportTextMax);
    }
    std::memcpy(text, shown.c_str(), shown.size() + 1);

    info.alignment = alignment;
    info.decimalPart = 0;
    if (alignment == kAlignDecimal) {
        const ReportAttributeRecord* a = Attributes(column);
        info.decimalPart = a ? a->decimalPart : 0;
    }
    // The display record holds only 32 bits. The codes kReportNoSpan and kReportLast lie well
    // inside that range and pass unchanged.
    info.spanEnd = static_cast<std::int32_t>(std::clamp<std::int64_t>(cell.spanEnd, INT32_MIN, INT32_MAX));
    return (cell.flags & kCellNoDisplay) ? 0 : 1;
}

// Starts from the stored width and widest text, so a refit can widen a column but not narrow it.
// The parts before and after the point start again from 0 and describe the present cells only.
void SPREADREPORT::FitColumnWidths(std::int64_t column) {
    if (column == kReportAllColumns) {
        for (std::int64_t c = 0; c < columns_; ++c) FitColumnWidths(c);
        return;
    }
    ReportAttributeRecord* a = MutableAttributes(column);
    if (!a) return;
    std::int64_t width = a->width;
    std::int64_t widest = a->widestText;
    std::int64_t integerPart = 0, decimalPart = 0;
    char content = a->content;
    char text[kReportTextMax + 1];
    for (std::int64_t r = 0; r < rows_; ++r) {
        ReportCell cell;
        if (!GetCell(r, column, cell) || cell.kind < kCellInteger || cell.kind > kCellText) continue;
        std::int64_t length = 0;
        char letter = '0';
        double value;
        CellDisplayInfo info;
        int kind;
        if (cell.kind == kCellReal) {
            FormatCell(r, column, text, value, info, kind);
            length = static_cast<std::int64_t>(std::strlen(text));
        } else if (cell.kind == kCellInteger) {
            length = IntegerTextLength(cell.integer);
        } else {
            length = static_cast<std::int64_t>(std::strlen(cell.text));
            letter = 'N';
        }
        widest = std::max(widest, length);
        // A spanning cell counts towards widestText but not towards the width, because its text
        // may run over the columns that follow.
        if (cell.flags & kCellSpan) continue;
        // The content letter follows the cell that sets the width; on a tie the earlier letter
        // stays.
        if (length > width) {
            width = length;
            content = letter;
        }
        if (cell.kind == kCellReal && AlignmentOf(cell.flags) == kAlignDecimal) {
            // A text without a point ends where the points are: all of it counts as the
            // part before the point, so that the column is wide enough for it.
            const char* point = std::strchr(text, '.');
            const std::int64_t p = point ? static_cast<std::int64_t>(std::strlen(point)) : 0;
            decimalPart = std::max(decimalPart, p);
            integerPart = std::max(integerPart, length - p);
        }
    }
    // The widest parts may come from different cells: "123.4" and "1.2345" are 5 and 6 long, but
    // lined up on the point they need 3 + 5 = 8.
    width = std::max(width, integerPart + decimalPart);
    a = MutableAttributes(column);
    a->width = width;
    a->widestText = widest;
    a->integerPart = static_cast<std::int32_t>(integerPart);
    a->decimalPart = static_cast<std::int32_t>(decimalPart);
    a->content = content;
    // The cached display width was derived from the old width, so it is marked as not computed.
    a->displayWidth = -1;
    modified_ = 1;
}

namespace {

// Builds a rule line: each column adds its width plus one (one more for column 0 with
// the wide border), asterisks where marked; stops before passing the limit.
struct RuleLine {
    std::string text;
    bool any = false;
    bool full = false;
    // A segment that would bring the line to kRuleLineMax or more is dropped, and so are all later
    // ones. Without full, a narrow later column could still fit and its mark would land under the
    // wrong column.
    void Add(std::int64_t width, bool mark) {
        if (full) return;
        const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(width, 0));
        if (text.size() + n >= kRuleLineMax) {
            full = true;
            return;
        }
        text.append(n, mark ? '*' : ' ');
        any = any || mark;
    }
};

// The space that ends each format separates the columns and accounts for the + 1 in the rule and
// span widths. Decimal alignment would come out centred here, so RenderText changes it to right
// alignment first.
const char* FieldFormat(int alignment) {
    switch (alignment) {
    case kAlignLeft:
        return "%-*s ";
    case kAlignRight:
        return "%+*s ";
    default:
        return "%^*s ";
    }
}

}  // namespace

void SPREADREPORT::RenderText(UNIT* unit) {
    FitColumnWidths(kReportAllColumns);
    auto print = [unit](const char* format, auto... args) {
        if (unit)
            UnitPrintf(unit, format, args...);
        else
            OutputPrintf(format, args...);
    };
    std::vector<std::int64_t> widths(static_cast<std::size_t>(columns_));
    std::vector<std::int64_t> extra(static_cast<std::size_t>(columns_));
    for (std::int64_t c = 0; c < columns_; ++c) {
        widths[static_cast<std::size_t>(c)] = std::max<std::int64_t>(ColumnWidth(c), 0);
        const ReportAttributeRecord* a = Attributes(c);
        extra[static_cast<std::size_t>(c)] = (c == 0 && a && (a->borderFlags & kBorderWideFirst)) ? 1 : 0;
    }

    RuleLine underline;
    for (std::int64_t c = 0; c < columns_; ++c) {
        const ReportAttributeRecord* a = Attributes(c);
        const std::int64_t hf = a ? a->headerFlags : 0;
        const int alignment = (hf & kCellCentre) ? kAlignCentre : (hf & kCellRight) ? kAlignRight : kAlignLeft;
        print(FieldFormat(alignment), widths[static_cast<std::size_t>(c)], a ? a->header : "");
        underline.Add(widths[static_cast<std::size_t>(c)] + 1 + extra[static_cast<std::size_t>(c)],
                      (hf & kHeaderUnderline) != 0);
    }
    print("\n");
    // Tells whether the line just printed is a rule. The header underline counts, so a rule above
    // row 0 is not printed directly under it.
    bool previousBelow = underline.any;
    if (underline.any) print("%s\n", underline.text.c_str());

    char text[kReportTextMax + 1];
    for (std::int64_t r = 0; r < rows_; ++r) {
        // Rules are gathered in a pass of their own because the one above must go out before the
        // cells. This pass also visits columns that a span covers.
        RuleLine below, above;
        for (std::int64_t c = 0; c < columns_; ++c) {
            ReportCell cell;
            const std::int64_t flags = GetCell(r, c, cell) ? cell.flags : 0;
            const std::int64_t w = widths[static_cast<std::size_t>(c)] + 1 + extra[static_cast<std::size_t>(c)];
            below.Add(w, (flags & kCellRuleBelow) != 0);
            above.Add(w, (flags & kCellRuleAbove) != 0);
        }
        if (above.any && !previousBelow) print("%s\n", above.text.c_str());
        for (std::int64_t c = 0; c < columns_; ++c) {
            double value;
            CellDisplayInfo info;
            int kind;
            FormatCell(r, c, text, value, info, kind);
            ReportCell cell;
            const bool spanning = GetCell(r, c, cell) && (cell.flags & kCellSpan) && cell.spanEnd != kReportNoSpan;
            std::int64_t field = widths[static_cast<std::size_t>(c)];
            std::int64_t next = c;
            if (spanning) {
                const std::int64_t end = cell.spanEnd == kReportLast ? columns_ - 1 : std::min(cell.spanEnd, columns_ - 1);
                // Each covered column adds its width and the separating space its own field would
                // have had: widths 10, 8 and 6 give a field of 10 + 9 + 7 = 26.
                for (std::int64_t k = c + 1; k <= end; ++k) field += widths[static_cast<std::size_t>(k)] + 1;
                // An end left of the cell must not move c backwards, or the loop would print the
                // same cells forever.
                next = std::max(c, end);
            }
            std::string shown = text;
            int alignment = info.alignment;
            if (alignment == kAlignDecimal) {
                const char* point = std::strchr(text, '.');
                const std::size_t p = point ? std::strlen(point) : 0;
                // Pads the part after the point to the column's widest, so that right alignment
                // lines up the points. With decimalPart 3, "12.5" gets one space and "7" gets
                // three.
                if (p < static_cast<std::size_t>(std::max(info.decimalPart, 0)))
                    shown.append(static_cast<std::size_t>(info.decimalPart) - p, ' ');
                alignment = kAlignRight;
            }
            print(FieldFormat(alignment), field, shown.c_str());
            c = next;
        }
        print("\n");
        if (below.any) print("%s\n", below.text.c_str());
        previousBelow = below.any;
    }
}

ReportWindowHooks& ReportWindows() {
    static ReportWindowHooks hooks{nullptr, nullptr};
    return hooks;
}

void RememberReport(const SPREADREPORT& report) {
    if (ReportWindows().remember) ReportWindows().remember(report);
}

namespace {

// The built-in unit OUTPUT, found by its whole name without regard to case.
bool OutputUnitExists() {
    for (UNIT* unit = FirstUnit(); unit; unit = unit->Next())
        if (strcasecmp(unit->Name(), "Output") == 0) return true;
    return false;
}

}  // namespace

void ShowReport(SPREADREPORT& report, const char* window) {
    const ReportWindowHooks& windows = ReportWindows();
    if (!windows.remember) {
        report.RenderText(nullptr);
        FlushOutputLine();
        return;
    }
    windows.remember(report);
    // A title alone is not enough: without a showInWindow entry the report goes out as text.
    if (window && windows.showInWindow) {
        windows.showInWindow(report, window);
        return;
    }
    // Where RaiseError returns (off the interpreter thread) the text still goes out.
    if (!OutputUnitExists()) RaiseError(Msg::IOUnitDoesNotExist, "Output");
    report.RenderText(nullptr);
    OutputPrintf("\n");
    FlushOutputLine();
}

void ShowReport(std::unique_ptr<SPREADREPORT> report, const char* window) {
    if (!report) return;
    // Fitting comes before the hooks, which copy the table as it stands; the other overload fits
    // only when it prints text. As the hooks keep copies, the report can be freed on return.
    report->FitColumnWidths(kReportAllColumns);
    ShowReport(*report, window);
}
