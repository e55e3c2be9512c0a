// A row of folder tabs over a page body, the control of a dialog that shows one page of its
// items at a time. The items of the pages become the control's children; the control
// draws the tabs of the pages that are not hidden, the current one raised, and tells which
// tab a click met. What a page holds and which page shows is the dialog's business.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class FolderTabs : public QWidget {
public:
    explicit FolderTabs(QWidget* parent);

    // The titles of the pages and which of them are hidden (no tab).
    void SetPages(std::vector<std::string> titles, std::vector<int> hidden);
    void SetCurrent(int page);
    int Current() const { return current_; }
    // The rectangle of each page's tab (empty for a hidden page).
    std::vector<QRect> TabRects() const;
    // The page whose tab holds the point: -1 when none does.
    int PageAt(QPoint point) const;
    // Pixels by which the items of a page sit lower than they did in the dialog: the
    // height of a line of the dialog's font.
    int LineHeight() const;
    // A click on the tab of a page that is not current.
    std::function<void(int page)> onSelect;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The top of the page body below the tabs.
    int BodyTop() const;
    std::vector<std::string> titles_;
    std::vector<int> hidden_;
    int current_ = -1;
};

// Draws an item of a dialog as a flat group frame: a raised ridge around it, lowered by
// half a line, with its text written over the ridge at the top left.
void PaintAsGroupFrame(QWidget* item);

}  // namespace plat
