// An MDI child window of the frame whose events reach one window procedure as the
// framework's messages, with the operations the framework performs on a window handle.
#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/win.h"

class QMdiArea;
class QPainter;
class QScrollBar;
class QTimer;

namespace plat {

class DocumentWindow;

// The window procedure: (message, wParam, lParam) → answer.
using WindowProcedure = std::function<std::int64_t(int message, std::uint64_t wParam, std::int64_t lParam)>;

// The drawing area of a document window.
class DocumentView : public QWidget {
public:
    explicit DocumentView(DocumentWindow* owner);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    DocumentWindow* owner_;
};

class DocumentWindow : public QWidget {
public:
    // Makes the window inside the MDI area (on the GUI thread).
    explicit DocumentWindow(QMdiArea* area);
    ~DocumentWindow() override;

    void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
    std::int64_t Send(int message, std::uint64_t wParam = 0, std::int64_t lParam = 0);

    QMdiSubWindow* SubWindow() const { return sub_.data(); }
    DocumentView* View() const { return view_; }

    // The client area (the drawing area without the scroll bars), from (0, 0).
    WinRect ClientRect() const;
    // Schedules a repaint of a client rectangle (the whole area when null).
    void Invalidate(const WinRect* rect);
    // Moves the pixels of a client rectangle by (dx, dy); the part uncovered is repainted
    // and returned.
    WinRect ScrollPixels(const WinRect& rect, int dx, int dy);
    // Sets a scroll bar: range min..max (inclusive), page, position. When the range is
    // empty and disableNoScroll is set, the bar stays visible but disabled.
    void SetScrollInfo(int bar, std::int64_t min, std::int64_t max, std::int64_t page, std::int64_t position,
                       bool disableNoScroll);
    bool ScrollBarEnabled(int bar) const;
    bool ScrollBarVisible(int bar) const;
    void SetCaption(const std::string& text);
    std::string Caption() const;
    void Activate();
    void SetKeyboardFocus();
    void SetWaitCursor(bool wait);
    // Resizes the sub-window so that its client area has this size.
    void SetClientSize(int width, int height);
    // Puts the sub-window at the top-left corner of the area, filling it.
    void FillArea();
    // Puts the sub-window in a cell of a grid of rows x columns equal cells over the area.
    void PlaceInGrid(int rows, int columns, int row, int column);
    // Hides both scroll bars for good: a child control that scrolls itself covers the
    // client area.
    void HideScrollBars();
    // Makes a child control (an editing component inside the window) hand its keys and
    // context-menu requests to the window procedure first: a key the procedure answers
    // with non-zero does not reach the control. Before a key with Ctrl or Alt is matched
    // with the menus' keys, the procedure gets kMsgInitMenu.
    void AdoptChild(QWidget* child);
    // Removes the window once the current event has been handled (GUI thread).
    void DestroyLater();

    // While painting: the painter of the drawing area and the update rectangle.
    QPainter* PaintPainter() const { return painter_; }
    WinRect PaintRect() const { return paintRect_; }

private:
    friend class DocumentView;
    QPointer<QMdiSubWindow> sub_;
    QMdiArea* area_;
    DocumentView* view_;
    QScrollBar* bars_[2];
    QTimer* timer_;
    WindowProcedure procedure_;
    QPainter* painter_ = nullptr;
    WinRect paintRect_;
    bool active_ = false;
    bool settingBar_ = false;
    bool barsHidden_ = false;
};

}  // namespace plat
