// The clipboard formats of the framework's data kinds and the transfers in them.
#pragma once
#include <string>

// The format of a kind: 0 text, 4 "Wk1", 5 DIF, 8 "Biff3", 10 "Csv", 11 "XML Spreadsheet";
// empty for a kind without one.
std::string ClipboardFormat(int kind);
bool SetClipboardText(const std::string& text);
// Appends the clipboard's text; false when it holds none.
bool GetClipboardText(std::string& buffer);
bool SetClipboardFormatData(int kind, const std::string& data);
bool GetClipboardFormat(int kind, std::string& buffer);
