/*
 * Turns typed lag text into a list of numbers, with kLagTo marking a range, and gives the place of
 * a fault so that the caret can be put there. ParseLagList does the parsing and raises the alerts,
 * CheckLagField ties it to an edit item of a dialog, and the Set Lags dialog validates its own
 * field that way. Ranges stay as triples here and are not expanded.
 */
#include "wizards/lagdialog.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/lexical.h"
#include "core/uicallbacks.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"

namespace {

bool IsTo(const std::string& token) {
    return token.size() == 2 && lexical::UpperChar(token[0]) == 'T' &&
           lexical::UpperChar(token[1]) == 'O';
}

// The value of a token's leading integer: an optional sign and the digits after it.
std::int64_t LeadingInteger(const std::string& token) {
    std::size_t at = 0;
    bool negative = false;
    if (token[0] == '-' || token[0] == '+') {
        negative = token[0] == '-';
        at = 1;
    }
    std::int64_t value = 0;
    for (; at < token.size() && lexical::IsDigit(static_cast<unsigned char>(token[at])); ++at) {
        // A lag beyond any series is cut at a value the lists cannot mistake for TO.
        if (value < 1000000000) value = value * 10 + (token[at] - '0');
    }
    return negative ? -value : value;
}

const dlg::DialogTable& PickLagsTable() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "Set Lags",
        {{3, Kind::Label, "Lags of ", "lagsOf"},
         {4, Kind::Label, "", "seriesName", Place::Beside, dlg::Width(100)},
         {5, Kind::Edit, "", "lags", dlg::Width(150)},
         {6, Kind::Label, "Use positive numbers for lags (for x(t-1), use 1)", "positiveNote"},
         {7, Kind::Label, "You can use m TO n to show a range, like 1 TO 6", "rangeNote"}});
    return t;
}

}  // namespace

int ParseLagList(const char* text, std::vector<std::int64_t>& lags, int& errorPosition) {
    lags.clear();
    errorPosition = 0;
    const std::string s = text ? text : "";
    int index = 0;
    // Starting at -2 lets the first TO stand at index 1, since 1 - 3 is not below it.
    int lastTo = -2;
    std::size_t at = 0;
    for (;; ++index) {
        at = s.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        std::size_t end = s.find_first_of(" \t", at);
        if (end == std::string::npos) end = s.size();
        const std::string token = s.substr(at, end - at);
        if (IsTo(token)) {
            // A TO needs a number before it that does not already end a range. In "1 TO 3 TO 5"
            // the second TO has index 3, and 3 - 3 is below 1, so it is refused; in "1 TO 3 5 TO
            // 7" it has index 4 and passes.
            if (index == 0 || index - 3 < lastTo) {
                errorPosition = static_cast<int>(at);
                UICallbacks().Alert("Improperly positioned TO");
                return 0;
            }
            lastTo = index;
            lags.push_back(kLagTo);
        } else if (lexical::IsDigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '+') {
            lags.push_back(LeadingInteger(token));
        } else {
            errorPosition = static_cast<int>(at);
            UICallbacks().Alert(
                "Need numbers or 'TO' separated by spaces\nThis wizard will not accept variables or expressions");
            return 0;
        }
        at = end;
    }
    // index is now the token count, so a TO as last token is caught here. Blank text leaves it at
    // 0 and parses to an empty list.
    if (index > 0 && lastTo == index - 1) {
        errorPosition = 0;
        UICallbacks().Alert("TO triple not finished");
        return 0;
    }
    return 1;
}

// The name's characters and the list belong to the caller and have to outlive the dialog.
PickLagsDialogClass::PickLagsDialogClass(const char* name, std::vector<std::int64_t>& lags)
    : EDialog(PickLagsTable()), name_(name), lags_(lags) {}

void PickLagsDialogClass::OnInit() {
    SetItemText(ItemOf("seriesName"), name_ ? name_ : "");
    FocusItem(ItemOf("lags"));
}

int PickLagsDialogClass::Validate() {
    return CheckLagField(*this, ItemOf("lags"), lags_);
}

int PickLagsDialogClass::CheckLagField(EDialog& dialog, int item, std::vector<std::int64_t>& lags) {
    const std::string text = dialog.ItemText(item, 255);
    int position = 0;
    // On a fault the list is not restored: it keeps the tokens read so far.
    if (ParseLagList(text.c_str(), lags, position)) return 1;
    if (dialog.window) dialog.window->SetTextSelection(dialog.ItemToControlId(item), position, 0);
    dialog.FocusItem(item);
    return 0;
}

int RunPickLagsDialog(const char* name, std::vector<std::int64_t>& lags) {
    PickLagsDialogClass dialog(name, lags);
    return dialog.RunModal();
}
