// Statistics > Regression Tests: restrictions on the last regression's coefficients
// chosen in dialogs and written as TEST (exclusions, test values) or RESTRICT (general
// linear restrictions) with their supplementary cards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/tableedit.h"

// The launcher: the chooser of the kind of restriction, then that kind's dialog.
void RunRegressionTestsWizard();

// The table of coefficient values: one row of test values (missing where not tested), or
// in general mode one row per restriction with a cell per coefficient and the right-hand
// side after them.
class LastRegressRestrict : public ETableEdit {
public:
    LastRegressRestrict(int general, std::vector<std::string> labels);
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int GetRowLabel(std::int64_t row, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t) override;
    int RowLabelWidth() override;
    int ValidateText(const std::string& text) override;
    void StoreText(const std::string& text) override;

    double& Value(std::int64_t row, std::int64_t column) {
        return values[static_cast<std::size_t>(row * columns + column)];
    }

    int general;
    std::int64_t rows, columns;
    std::vector<double> values;
    std::vector<std::string> labels;
};

// The texts the two wizards write for given choices (the dialogs' OK handlers compose
// these): lines of instruction text.
std::string ExclusionText(const std::vector<std::int64_t>& picked, const std::string& title);
std::string TestValuesText(const std::vector<double>& values, const std::string& title);
std::string RestrictionsText(const LastRegressRestrict& table, const std::string& title);
