// The feature table shared by the rendering and export tests: spans through the last
// column and between given columns, point alignment with and without a point, every
// decoration, rule lines above and below, underlined headers, a column defined wider
// than its cells, missing values and labels with markup and TeX special characters.
#pragma once
#include "core/missing.h"
#include "regression/report.h"

namespace reporttest {

inline void BuildFeatureTable(SPREADREPORT& t) {
    t.SetTitle("Features");
    t.DefineColumn(0, 0, 'N', "Variable", kCellLeft | kHeaderUnderline);
    t.DefineColumn(1, 0, '0', "Coeff", kCellCentre | kHeaderUnderline);
    t.DefineColumn(2, 0, '0', "Std Error", kCellCentre | kHeaderUnderline);
    t.DefineColumn(3, 10, '0', "Count", kCellRight | kHeaderUnderline);
    t.DefineColumn(4, 0, 'N', "Note", kCellLeft);

    // A title over the whole width; its rule above is not drawn under the underline.
    t.PutText(0, 0, kCellCentre | kCellSpan | kCellRuleAbove, "Y & <Z> on \"X\"");

    t.PutText(1, 0, kCellLeft, "Constant");
    t.PutReal(1, 1, kCellDecimal, 1.5);
    t.PutReal(1, 2, kCellDecimal | kCellParens, 0.25);
    t.PutInteger(1, 3, kCellRight, 12);
    t.PutText(1, 4, kCellLeft, "t_1 50% #{a}");

    t.PutText(2, 0, kCellLeft, "X{1}");
    t.PutReal(2, 1, kCellDecimal | kCellStar3, -12.25);
    t.PutReal(2, 2, kCellDecimal | kCellBrackets, 3.5);
    t.PutInteger(2, 3, kCellRight, -7);
    t.PutReal(2, 4, kCellRight, MissingValue);

    t.PutText(3, 0, kCellLeft, "Trend");
    t.PutReal(3, 1, kCellDecimal, 100.0);
    t.PutReal(3, 2, kCellDecimal | kCellParens | kCellStar1, MissingValue);
    t.PutText(3, 4, kCellLeft | kCellParens | kCellStar1, "");

    t.PutText(4, 0, kCellLeft | kCellRuleBelow, "Span");
    t.PutTextSpan(4, 1, 2, kCellLeft | kCellSpan, "covers 1 and 2");
    t.PutReal(4, 3, kCellCentre, 0.5);
    t.PutText(4, 4, kCellRight, "$\\alpha$");

    // Rule above right after a rule below: drawn once.
    t.PutText(5, 0, kCellLeft | kCellRuleAbove, "a~b^c\\d|e");
    t.PutReal(5, 1, kCellDecimal | kCellStar2, 0.123);
    // Rule above after a row without one: drawn.
    t.PutText(6, 0, kCellLeft, "Last");
    t.PutInteger(6, 3, kCellRuleAbove | kCellRight, 1234567);

    t.SetPicture(1, 5, 1, 1, "%.3lf");
    t.SetPicture(1, 2, 2, 2, "%.2lf");
    t.SetPicture(3, 3, 1, 1, "%.0lf");
    t.SetPicture(4, 4, 3, 3, "%.1lf");
}

}  // namespace reporttest
