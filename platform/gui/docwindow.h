// An MDI child window of the frame whose events reach one window procedure as the
// framework's messages, with the operations the framework performs on a window handle.
#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/win.h"

class QMdiArea;
class QPainter;
class QScrollBar;
class QTimer;

namespace plat {

class DocumentWindow;

// One line of a popup menu: a command with its text, greyed or not; command -1 is a
// separator.
struct PopupItem {
    int command = -1;
    std::string text;
    bool enabled = true;
};

// The window procedure: (message, wParam, lParam) → answer.
using WindowProcedure = std::function<std::int64_t(int message, std::uint64_t wParam, std::int64_t lParam)>;

// The drawing area of a document window.
class DocumentView : public QWidget {
public:
    explicit DocumentView(DocumentWindow* owner);
    DocumentWindow* Owner() const { return owner_; }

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
    // Tab moves on to the next control in a dialog; in a document window it is a key.
    bool focusNextPrevChild(bool next) override;

private:
    DocumentWindow* owner_;
};

class DocumentWindow : public QWidget {
public:
    // Makes the window inside the MDI area (on the GUI thread).
    explicit DocumentWindow(QMdiArea* area);
    // A control of the framework's own inside a dialog (a list): a framed drawing area
    // with its vertical scroll bar, taking part in the dialog's Tab order.
    explicit DocumentWindow(QWidget* dialog, bool horizontalBar = false);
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
    // Places a new sub-window: the only one at the top-left corner of the area, filling
    // it; a later one at the next cascade place with three quarters of the area each way,
    // whole inside the area; maximised when the active window is.
    void PlaceNew(bool only);
    // Puts the sub-window in a cell of a grid of rows x columns equal cells over the area.
    void PlaceInGrid(int rows, int columns, int row, int column);
    // The frame's window area (the MDI client), from (0, 0).
    WinRect AreaRect() const;
    // Puts the sub-window at a rectangle of the area, shown, without activating it.
    void ShowInArea(const WinRect& rect);
    // Hides both scroll bars for good: a child control that scrolls itself covers the
    // client area.
    void HideScrollBars();
    // Makes a child control (an editing component inside the window) hand its keys and
    // context-menu requests to the window procedure first: a key the procedure answers
    // with non-zero does not reach the control. Before a key with Ctrl or Alt is matched
    // with the menus' keys, the procedure gets kMsgInitMenu.
    void AdoptChild(QWidget* child);
    // Shows a popup menu at a point of the drawing area and answers the command chosen, 0
    // when none was (GUI thread).
    int PopupMenu(const std::vector<PopupItem>& items, int x, int y);
    // Removes the window once the current event has been handled (GUI thread).
    void DestroyLater();
    bool IsControl() const { return control_; }
    // The Shift and Ctrl keys (kMouseShift, kMouseControl) held with the key or mouse
    // event being handled.
    int EventModifiers() const { return modifiers_; }
    // A point of the drawing area on the screen.
    void PointToScreen(int x, int y, int& screenX, int& screenY) const;

    // While painting: the painter of the drawing area and the update rectangle.
    QPainter* PaintPainter() const { return painter_; }
    WinRect PaintRect() const { return paintRect_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    friend class DocumentView;
    // The drawing area, its scroll bars (frame pixels around them) and the button timer.
    void BuildView(int frame, bool horizontalBar);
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
    bool control_ = false;
    int modifiers_ = 0;
};

// The cascade: window index (from 0) of a width x height lies a step (a title bar)
// further right and down than the one before, and starts again at the top-left corner
// where it would leave the area. Its top-left corner in the area.
QPoint CascadePlace(const QSize& area, const QSize& window, int step, int index);
// The step of the cascade of an MDI area: the height of a window's title bar and frame.
int CascadeStep(const QMdiArea* area);
// Window > Cascade: the area's windows that are not minimised, in their stacking order,
// at the cascade places, each with the area less a step for every other window, but no
// less than three quarters of the area each way.
void CascadeWindows(QMdiArea* area);

// The document window whose drawing area lies under a point of the screen, and the point
// in that area; null when there is none.
DocumentWindow* DocumentWindowAt(int screenX, int screenY, int& x, int& y);
// The cursor of a drag: 2 over a window that takes no drop, 3 over one that does, 0 the
// ordinary cursor again.
void SetDragCursor(int state);

}  // namespace plat
