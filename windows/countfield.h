// A count of rows or columns in the import dialogs: its field, the arrows that step it and
// its label after them (named as the field with "Spin" and "Label" after it).
#pragma once
#include <string>

#include "framework/dialogtable.h"

inline dlg::DialogFragment CountField(int item, const std::string& name, const char* label) {
    return {{{item, dlg::Kind::Edit, "", name.c_str(), dlg::Width(40)},
             {item + 1, dlg::Kind::Spin, "", (name + "Spin").c_str()},
             {item + 2, dlg::Kind::Label, label, (name + "Label").c_str(), dlg::Place::Beside}}};
}
