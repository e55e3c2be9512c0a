// A list of lines over the client area of a document window, in two columns: a result
// list whose lines the user opens with a double click or Return.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/win.h"

class QTreeWidget;
class QWidget;

namespace plat {

class DocumentWindow;

class LineListControl {
public:
    // firstColumnChars: the width of the first column, in widths of the letter "o".
    LineListControl(DocumentWindow* window, int firstColumnChars);
    ~LineListControl();
    LineListControl(const LineListControl&) = delete;
    LineListControl& operator=(const LineListControl&) = delete;

    // The lines, each of its two columns; the first line becomes the current one.
    void SetLines(const std::vector<std::pair<std::string, std::string>>& lines);
    int CurrentLine() const;
    void SetCurrentLine(int line);
    void SetGeometry(const WinRect& rect);
    void Focus();
    QWidget* Widget() const;

    // Called with the line the user opened (GUI thread).
    std::function<void(int line)> onOpen;

private:
    QTreeWidget* tree_;
};

}  // namespace plat
