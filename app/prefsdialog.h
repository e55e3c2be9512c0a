// The Preferences dialog ("Vosk Preferences"): the preferences on four tabs (Editor,
// Directories, Graphics, Data Sources). OK applies them to the running program at once
// (a new editor font to every open text window) and asks "Make Permanent?": only Yes
// writes them to the preferences file; No keeps them for this run. The FRED key is shown
// as dots.
#pragma once
#include <array>
#include <string>
#include <vector>

// The dialog (GUI thread); 1 when OK was pressed.
int RunPreferencesDialog();
// File > Directory (GUI thread): the folder chooser, starting in the default directory. The
// folder chosen becomes the default directory of this run (the PATH preference, where the
// file dialogs open) and heads Recent Directories; 1 when one was chosen.
int ChooseDefaultDirectory();

// The label types of graph texts whose fonts the Graphics tab changes, in the order of
// the graph settings' font words.
inline constexpr int kLabelFontCount = 9;
const std::array<const char*, kLabelFontCount>& LabelFontNames();
// A font word shown as "Helvetica, 24 points, bold".
std::string DescribeGraphFont(int styleWord);
