// Lists of lags, as the statistical wizards ask for them: numbers separated by blanks,
// "m TO n" for a range ("1 2 3", "1 TO 6"); no variables, no expressions. The small
// dialog "Set Lags" asks for the lags of one variable.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/dialog.h"

// The element that stands for the word TO: each triple m, kLagTo, n is the range m to n.
inline constexpr std::int64_t kLagTo = -32766;

// Parses a lag list into one element a token; 1 when it parsed. On a fault the message
// goes to the user (an alert) and errorPosition is the offset of the offending token in
// the text (0 for an unfinished TO triple).
int ParseLagList(const char* text, std::vector<std::int64_t>& lags, int& errorPosition);

class PickLagsDialogClass : public EDialog {
public:
    PickLagsDialogClass(const char* name, std::vector<std::int64_t>& lags);
    void OnInit() override;
    int Validate() override;
    // Parses the text of an edit item of any dialog into the list; on a fault the caret
    // goes before the offending token and the item gets the focus. 1 when it parsed.
    static int CheckLagField(EDialog& dialog, int item, std::vector<std::int64_t>& lags);

private:
    const char* name_;
    std::vector<std::int64_t>& lags_;
};

// The dialog for the lags of a variable: 1 after OK with the list parsed, 0 on Cancel.
int RunPickLagsDialog(const char* name, std::vector<std::int64_t>& lags);
