/*
 * Turns the Qt events of an MDI child window, or of a framed control in a dialog, into numbered
 * messages for one procedure, and carries out window operations on its behalf. Events of the
 * drawing area, the scroll bars, the button timer and the event filters meet in Send, which calls
 * the procedure and hands back its answer. The view writes the painter, update rectangle and
 * modifier keys into its owner before sending, so the procedure can ask for them while it handles
 * the message. A dialog control has neither sub-window nor area. DestroyLater first cuts off the
 * procedure, then lets the sub-window go after the current event.
 */
#include "platform/gui/docwindow.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "platform/gui/keys.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {

int ModifierKeys(Qt::KeyboardModifiers modifiers) {
    int keys = 0;
    if (modifiers & Qt::ShiftModifier) keys |= kMouseShift;
    if (modifiers & Qt::ControlModifier) keys |= kMouseControl;
    return keys;
}

std::uint64_t MouseKeys(const QMouseEvent* e) {
    std::uint64_t keys = static_cast<std::uint64_t>(ModifierKeys(e->modifiers()));
    // buttons() holds the buttons still down after the event, so the kMsgLButtonUp of a left
    // release comes without kMouseLeft.
    if (e->buttons() & Qt::LeftButton) keys |= kMouseLeft;
    return keys;
}

// The casts cut fractions towards zero: 10.7 becomes 10 and -0.5 becomes 0.
std::int64_t Packed(const QPointF& p) {
    return PackPoint(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

// Closing the sub-window asks the document: the window procedure's close handling
// decides, and destroys the window itself when the document closes.
class CloseFilter : public QObject {
public:
    explicit CloseFilter(DocumentWindow* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        // Ignoring the event makes the close count as refused, and returning true keeps it from
        // the sub-window's own handler; the window stays until the procedure calls for its end.
        e->ignore();
        window_->Send(kMsgClose);
        return true;
    }

private:
    DocumentWindow* window_;
};

// Hands a child control's keys to the window procedure before the control sees them.
class ChildForward : public QObject {
public:
    explicit ChildForward(DocumentWindow* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ContextMenu) {
            const auto* c = static_cast<QContextMenuEvent*>(e);
            // The point is in the child's coordinates; it matches the drawing area, which
            // PopupMenu expects, while the child sits at the view's top-left corner.
            window_->Send(kMsgContextMenu, 0, PackPoint(c->pos().x(), c->pos().y()));
            return true;
        }
        if (e->type() == QEvent::ShortcutOverride) {
            // As before an accelerator: the menus are brought up to date first, so that a
            // key of the menu (Ctrl+Z) finds its item's state as it is now.
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) window_->Send(kMsgInitMenu);
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // As the system does: the key goes down, then its character follows whether or not
        // the key-down was taken; a key taken in either form does not reach the control.
        bool taken = false;
        // A key for which VirtualKeyOf gives 0 sends no key-down but can still send its character
        // below.
        if (const int vk = VirtualKeyOf(k->key()); vk && window_->Send(kMsgKeyDown, static_cast<std::uint64_t>(vk)) != 0)
            taken = true;
        if (const int c = CharacterOfKey(k); c > 0 && window_->Send(kMsgChar, static_cast<std::uint64_t>(c)) != 0)
            taken = true;
        return taken;
    }

private:
    DocumentWindow* window_;
};

}  // namespace

int DocumentWindow::PopupMenu(const std::vector<PopupItem>& items, int x, int y) {
    QMenu menu(this);
    for (const PopupItem& item : items) {
        // Any negative command makes a separator, and its text and enabled flag are not used.
        if (item.command < 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ToQt(item.text));
        action->setData(item.command);
        action->setEnabled(item.enabled);
    }
    // exec runs an event loop of its own until the menu closes, so other messages can reach the
    // procedure before this returns. A dismissed menu gives null and so 0, which means that a
    // command numbered 0 could not be told from no choice.
    const QAction* chosen = menu.exec(view_->mapToGlobal(QPoint(x, y)));
    return chosen ? chosen->data().toInt() : 0;
}

void DocumentWindow::AdoptChild(QWidget* child) {
    // The filter belongs to this window. Each call installs another one, so a child adopted twice
    // would send its untaken keys twice.
    if (child) child->installEventFilter(new ChildForward(this));
}

DocumentView::DocumentView(DocumentWindow* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Qt fills the view with the Base colour before paintEvent runs, because a palette made from a
    // single colour uses it for the window background too. The procedure thus draws on an area
    // already cleared.
    setAutoFillBackground(true);
    setPalette(QPalette(QPalette().color(QPalette::Base)));
    // Without tracking, Qt reports moves only while a button is held, so kMsgMouseMove is a drag
    // message here.
    setMouseTracking(false);
}

void DocumentView::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    const QRect r = e->rect();
    // The painter lives only as long as this function, so the owner's pointer is valid during Send
    // alone and goes back to null afterwards.
    owner_->painter_ = &painter;
    // QRect's right and bottom name the last pixel inside, WinRect's the one past it: an update
    // 100 wide from 0 has right() 99 and is stored as 100.
    owner_->paintRect_ = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    owner_->Send(kMsgPaint);
    owner_->painter_ = nullptr;
}

void DocumentView::resizeEvent(QResizeEvent*) {
    // Showing or hiding a scroll bar changes the view's size through the grid, so a SetScrollInfo
    // call made by the procedure can lead to another kMsgSize.
    owner_->Send(kMsgSize, 0, PackPoint(width(), height()));
}

void DocumentView::focusInEvent(QFocusEvent*) {
    owner_->Send(kMsgSetFocus);
}

void DocumentView::focusOutEvent(QFocusEvent*) {
    owner_->Send(kMsgKillFocus);
}

bool DocumentView::focusNextPrevChild(bool next) {
    // False tells Qt that the focus did not move, and Tab then goes on to keyPressEvent like
    // another key.
    return owner_->IsControl() ? QWidget::focusNextPrevChild(next) : false;
}

void DocumentView::keyPressEvent(QKeyEvent* e) {
    owner_->modifiers_ = ModifierKeys(e->modifiers());
    // The answer is not looked at: the characters follow even when the key-down was handled. If
    // handling it ended the document, Send finds no procedure and they go nowhere.
    if (const int vk = VirtualKeyOf(e->key())) owner_->Send(kMsgKeyDown, static_cast<std::uint64_t>(vk));
    const std::string text = FromQt(e->text());
    // One message goes out for each byte of the converted text. Control codes other than Enter,
    // Backspace and Tab are dropped, so the 0x01 of Ctrl+A is not sent as a character. The cast
    // keeps bytes from 128 up from counting as negative where char is signed.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\b' || c == '\t')
            owner_->Send(kMsgChar, static_cast<unsigned char>(c));
}

void DocumentView::mousePressEvent(QMouseEvent* e) {
    owner_->modifiers_ = ModifierKeys(e->modifiers());
    if (e->button() != Qt::LeftButton) return;
    // The timer runs until the left button is released, giving the procedure kMsgTimer about every
    // 100 ms even while the mouse stands still.
    owner_->timer_->start();
    owner_->Send(kMsgLButtonDown, MouseKeys(e), Packed(e->position()));
}

void DocumentView::mouseDoubleClickEvent(QMouseEvent* e) {
    owner_->modifiers_ = ModifierKeys(e->modifiers());
    // Qt sends this event in place of the second press, so the timer is not started for it.
    if (e->button() == Qt::LeftButton) owner_->Send(kMsgLButtonDblClk, MouseKeys(e), Packed(e->position()));
}

void DocumentView::mouseMoveEvent(QMouseEvent* e) {
    owner_->modifiers_ = ModifierKeys(e->modifiers());
    owner_->Send(kMsgMouseMove, MouseKeys(e), Packed(e->position()));
}

void DocumentView::mouseReleaseEvent(QMouseEvent* e) {
    owner_->modifiers_ = ModifierKeys(e->modifiers());
    if (e->button() != Qt::LeftButton) return;
    owner_->timer_->stop();
    owner_->Send(kMsgLButtonUp, MouseKeys(e), Packed(e->position()));
}

void DocumentView::wheelEvent(QWheelEvent* e) {
    // The signed delta is widened before it becomes unsigned, so -120 turns into 2^64 - 120 and
    // the receiver gets -120 back by casting to a signed 64-bit value.
    owner_->Send(kMsgMouseWheel, static_cast<std::uint64_t>(static_cast<std::int64_t>(e->angleDelta().y())));
}

void DocumentView::contextMenuEvent(QContextMenuEvent* e) {
    owner_->Send(kMsgContextMenu, 0, PackPoint(e->pos().x(), e->pos().y()));
}

void DocumentWindow::BuildView(int frame, bool horizontalBar) {
    view_ = new DocumentView(this);
    auto* grid = new QGridLayout(this);
    // The margin is the part of the window the view and bars leave free; with a frame of 1 the
    // outline drawn by DocumentWindow::paintEvent shows there.
    grid->setContentsMargins(frame, frame, frame, frame);
    grid->setSpacing(0);
    grid->addWidget(view_, 0, 0);
    bars_[kBarHorizontal] = new QScrollBar(Qt::Horizontal, this);
    bars_[kBarVertical] = new QScrollBar(Qt::Vertical, this);
    grid->addWidget(bars_[kBarVertical], 0, 1);
    // The horizontal bar is made even when it is not wanted, since bars_ is indexed by both
    // constants elsewhere; it then stays hidden and outside the grid.
    if (horizontalBar) grid->addWidget(bars_[kBarHorizontal], 1, 0);
    else bars_[kBarHorizontal]->hide();
    for (int bar : {kBarHorizontal, kBarVertical}) {
        QScrollBar* sb = bars_[bar];
        sb->setRange(0, 0);
        sb->setEnabled(false);
        const int message = bar == kBarHorizontal ? kMsgHScroll : kMsgVScroll;
        connect(sb, &QScrollBar::actionTriggered, this, [this, sb, message](int action) {
            // SetScrollInfo raises this flag while it writes the bar, so that positions set by the
            // program do not come back to the procedure as scrolling by the user.
            if (settingBar_) return;
            int code = kScrollEnd;
            switch (action) {
                case QAbstractSlider::SliderSingleStepSub: code = kScrollLineUp; break;
                case QAbstractSlider::SliderSingleStepAdd: code = kScrollLineDown; break;
                case QAbstractSlider::SliderPageStepSub: code = kScrollPageUp; break;
                case QAbstractSlider::SliderPageStepAdd: code = kScrollPageDown; break;
                case QAbstractSlider::SliderMove: code = kScrollThumbTrack; break;
                case QAbstractSlider::SliderToMinimum: code = kScrollTop; break;
                case QAbstractSlider::SliderToMaximum: code = kScrollBottom; break;
                default: return;
            }
            // When actionTriggered is emitted, sliderPosition is already the place the action
            // leads to while value is still the old one; the procedure therefore gets the wanted
            // position.
            Send(message, static_cast<std::uint64_t>(code), sb->sliderPosition());
        });
    }
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { Send(kMsgTimer, 1); });
}

DocumentWindow::DocumentWindow(QMdiArea* area) : area_(area) {
    BuildView(0, true);
    sub_ = area->addSubWindow(this);
    // addSubWindow makes a sub-window that deletes itself on closing; with that switched off, its
    // end is left to DestroyLater.
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    sub_->installEventFilter(new CloseFilter(this));
    // The frame's menus own the keys (Ctrl+W closes through the File menu): the window's
    // own menu keeps its items without keys, which would make those keys ambiguous.
    if (QMenu* menu = sub_->systemMenu())
        for (QAction* action : menu->actions()) action->setShortcut(QKeySequence());
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The area reports null when no sub-window is active, and the first test keeps that from
        // matching a sub_ that has become null.
        const bool mine = w && w == sub_;
        // Only a change is passed on: when activation goes from one window to a second, the first
        // gets 0, the second 1, and a third hears nothing.
        if (mine == active_) return;
        active_ = mine;
        Send(kMsgMdiActivate, mine ? 1 : 0);
    });
}

DocumentWindow::DocumentWindow(QWidget* dialog, bool horizontalBar) : QWidget(dialog), area_(nullptr), control_(true) {
    // The frame is drawn in the margin; a list scrolls only up and down, a table both ways.
    BuildView(1, horizontalBar);
    // Focus given to the control, by Tab or by the dialog, lands on the view, whose handlers
    // report it to the procedure.
    setFocusProxy(view_);
}

// The view goes first, while this is still a document window: a view that has the focus
// loses it as it goes, and its focus-out handler talks to its owner.
DocumentWindow::~DocumentWindow() {
    setFocusProxy(nullptr);
    delete view_;
    view_ = nullptr;
}

void DocumentWindow::paintEvent(QPaintEvent*) {
    if (!control_) return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the size given, so a window 100 wide passes
    // 99 to have its right edge in column 99.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void DocumentWindow::PointToScreen(int x, int y, int& screenX, int& screenY) const {
    const QPoint p = view_->mapToGlobal(QPoint(x, y));
    screenX = p.x();
    screenY = p.y();
}

DocumentWindow* DocumentWindowAt(int screenX, int screenY, int& x, int& y) {
    // The walk goes from the topmost widget up through its parents, so a point over an editor
    // inside a view still finds that view. A scroll bar is the view's sibling, not its child, and
    // does not lead to it. Without a hit, x and y stay as they were.
    for (QWidget* w = QApplication::widgetAt(screenX, screenY); w; w = w->parentWidget()) {
        auto* view = dynamic_cast<DocumentView*>(w);
        if (!view) continue;
        const QPoint p = view->mapFromGlobal(QPoint(screenX, screenY));
        x = p.x();
        y = p.y();
        return view->Owner();
    }
    return nullptr;
}

void SetDragCursor(int state) {
    // Override cursors form a stack in Qt. This keeps a single entry of ours on it: states 2, 3, 0
    // set, change and restore it, and a repeated 0 restores nothing.
    static int shown = 0;
    if (state != 2 && state != 3) {
        if (shown) QApplication::restoreOverrideCursor();
        shown = 0;
        return;
    }
    const QCursor cursor(state == 3 ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
    if (shown) QApplication::changeOverrideCursor(cursor);
    else QApplication::setOverrideCursor(cursor);
    shown = state;
}

// Without a procedure, before SetProcedure or after DestroyLater, the answer is 0, which
// ChildForward takes as a key not handled.
std::int64_t DocumentWindow::Send(int message, std::uint64_t wParam, std::int64_t lParam) {
    // A copy: the procedure may end its document, which clears procedure_ meanwhile.
    const WindowProcedure procedure = procedure_;
    return procedure ? procedure(message, wParam, lParam) : 0;
}

WinRect DocumentWindow::ClientRect() const {
    return {0, 0, view_->width(), view_->height()};
}

void DocumentWindow::Invalidate(const WinRect* rect) {
    if (!rect) view_->update();
    else view_->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
}

WinRect DocumentWindow::ScrollPixels(const WinRect& rect, int dx, int dy) {
    const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    view_->scroll(dx, dy, r);
    // The uncovered strip lies on the side the pixels moved away from. With a rectangle from 0 to
    // 100, dy = -10 gives top = max(0, 90) = 90, the strip 90 to 100; dy = 10 gives 0 to 10. A
    // shift beyond the height is clamped to the whole rectangle.
    WinRect uncovered = rect;
    if (dy > 0) uncovered.bottom = std::min(rect.bottom, rect.top + dy);
    else if (dy < 0) uncovered.top = std::max(rect.top, rect.bottom + dy);
    if (dx > 0) uncovered.right = std::min(rect.right, rect.left + dx);
    else if (dx < 0) uncovered.left = std::max(rect.left, rect.right + dx);
    return uncovered;
}

void DocumentWindow::SetScrollInfo(int bar, std::int64_t min, std::int64_t max, std::int64_t page, std::int64_t position,
                                   bool disableNoScroll) {
    QScrollBar* sb = bars_[bar == kBarHorizontal ? kBarHorizontal : kBarVertical];
    if (barsHidden_) return;
    settingBar_ = true;
    // The flag alone decides and the range is not examined, so it should be passed only when there
    // is nothing to scroll.
    if (disableNoScroll) {
        sb->setRange(0, 0);
        sb->setEnabled(false);
        sb->setVisible(true);
    } else {
        // The bar's maximum is the last position the top can take.
        const auto low = static_cast<int>(min);
        // With min 0, max 99 and page 20 the top can reach 80, where 80 to 99 fill the page. A
        // page larger than the range would give a value below min and is held at min; a page of 0
        // counts as 1.
        const auto high = static_cast<int>(std::max(min, max - std::max<std::int64_t>(page, 1) + 1));
        // The range goes in before the position because the bar clamps to it: 50 set while the
        // range is still 0..0 would end as 0.
        sb->setRange(low, high);
        sb->setPageStep(static_cast<int>(std::max<std::int64_t>(page, 1)));
        sb->setSingleStep(1);
        sb->setValue(static_cast<int>(position));
        sb->setSliderPosition(static_cast<int>(position));
        sb->setEnabled(true);
        sb->setVisible(true);
    }
    settingBar_ = false;
}

bool DocumentWindow::ScrollBarEnabled(int bar) const {
    return bars_[bar]->isEnabled();
}

bool DocumentWindow::ScrollBarVisible(int bar) const {
    // isHidden tells whether the bar itself was put away, so the answer does not depend on the
    // window being on screen.
    return !bars_[bar]->isHidden();
}

void DocumentWindow::SetCaption(const std::string& text) {
    const QString caption = ToQt(text);
    setWindowTitle(caption);
    if (sub_) sub_->setWindowTitle(caption);
}

std::string DocumentWindow::Caption() const {
    return FromQt(sub_ ? sub_->windowTitle() : windowTitle());
}

void DocumentWindow::Activate() {
    if (!sub_ || !area_) return;
    sub_->show();
    area_->setActiveSubWindow(sub_);
}

void DocumentWindow::SetKeyboardFocus() {
    view_->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::SetWaitCursor(bool wait) {
    view_->setCursor(wait ? Qt::WaitCursor : Qt::ArrowCursor);
}

void DocumentWindow::SetClientSize(int width, int height) {
    if (!sub_) return;
    // What the frame, title bar and scroll bars take up is measured from the present sizes: a
    // sub-window of 320 x 260 around a view of 300 x 220 adds 20 x 40, so a client of 400 x 300
    // needs 420 x 340.
    const QSize extra = sub_->size() - view_->size();
    sub_->resize(width + extra.width(), height + extra.height());
    // A window that fits the area stays whole inside it.
    if (!area_ || sub_->isMaximized()) return;
    const QSize room = area_->viewport()->size();
    QPoint at = sub_->pos();
    // In an area 800 wide, a window 300 wide at 600 moves to 500. One wider than the area gives a
    // negative limit, and the outer max puts it at 0.
    at.setX(std::max(0, std::min(at.x(), room.width() - sub_->width())));
    at.setY(std::max(0, std::min(at.y(), room.height() - sub_->height())));
    sub_->move(at);
}

void DocumentWindow::HideScrollBars() {
    // SetScrollInfo returns early on this flag; otherwise its next call would show the bar again.
    barsHidden_ = true;
    for (QScrollBar* sb : bars_) sb->hide();
}

void DocumentWindow::PlaceInGrid(int rows, int columns, int row, int column) {
    if (!sub_ || rows < 1 || columns < 1) return;
    const QSize area = area_->viewport()->size();
    // Rows and columns count from 0. The division drops the remainder, so 1000 pixels over 3
    // columns gives 333 each and leaves one pixel free at the right.
    const int width = area.width() / columns, height = area.height() / rows;
    // The state is restored before the geometry is set, because leaving the maximised state brings
    // back the window's earlier rectangle.
    sub_->showNormal();
    sub_->setGeometry(column * width, row * height, width, height);
}

WinRect DocumentWindow::AreaRect() const {
    const QSize size = area_->viewport()->size();
    return {0, 0, size.width(), size.height()};
}

void DocumentWindow::ShowInArea(const WinRect& rect) {
    if (!sub_) return;
    // The attribute is set only around the showing, so later shows can activate the window as
    // usual.
    sub_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (sub_->isMaximized() || sub_->isMinimized()) sub_->showNormal();
    sub_->show();
    sub_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    sub_->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

QPoint CascadePlace(const QSize& area, const QSize& window, int step, int index) {
    step = std::max(step, 1);
    // How many places there are before the window would cross the right or bottom edge.
    const int across = std::max(0, area.width() - window.width()) / step + 1;
    const int down = std::max(0, area.height() - window.height()) / step + 1;
    // Area 800 x 600, window 600 x 450 and step 30 give 200 / 30 + 1 = 7 places across and 150 /
    // 30 + 1 = 6 down. The smaller count rules: index 5 lies at (150, 150) and index 6 is back at
    // (0, 0). A window larger than the area has one place, the corner.
    const int at = std::max(index, 0) % std::min(across, down);
    return QPoint(at * step, at * step);
}

int CascadeStep(const QMdiArea* area) {
    const QStyle* style = area->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area) +
           style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, area);
}

namespace {

// Three quarters of the area each way, but no larger than the area.
QSize UsableSize(const QSize& area) {
    // Small areas get a floor of 200 x 150: 240 x 160 gives that size instead of 180 x 120, while
    // an area 180 wide gives 180.
    return QSize(std::min(area.width(), std::max(200, area.width() * 3 / 4)),
                 std::min(area.height(), std::max(150, area.height() * 3 / 4)));
}

}  // namespace

void CascadeWindows(QMdiArea* area) {
    QList<QMdiSubWindow*> windows;
    // Stacking order lists the topmost window last, so it gets the place furthest down and the
    // title bars behind it stay in view.
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
    if (windows.isEmpty()) return;
    const QSize room = area->viewport()->size();
    const int step = CascadeStep(area);
    const int others = static_cast<int>(windows.size()) - 1;
    const QSize usable = UsableSize(room);
    // With a room of 800 x 600, step 30 and three windows, each is 740 x 540 and the last, at (60,
    // 60), ends exactly at the area's corner. With ten, 530 x 330 falls below the usable 600 x
    // 450, which is taken instead, and CascadePlace starts over at the corner when places run out.
    const QSize size(std::max(usable.width(), room.width() - others * step),
                     std::max(usable.height(), room.height() - others * step));
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized()) w->showNormal();
        w->setGeometry(QRect(CascadePlace(room, size, step, i), size));
    }
}

void DocumentWindow::PlaceNew(bool only) {
    if (!sub_ || !area_) return;
    const QSize room = area_->viewport()->size();
    QMdiSubWindow* active = area_->activeSubWindow();
    if (active && active != sub_ && active->isMaximized()) {
        // As the windows around it: the new one takes the area whole, with its frame
        // drawn as the maximised one's.
        sub_->setGeometry(QRect(QPoint(0, 0), room));
        sub_->setWindowState(Qt::WindowMaximized);
        return;
    }
    if (only) {
        sub_->setGeometry(QRect(QPoint(0, 0), room));
        return;
    }
    int others = 0;
    // The count of other windows not minimised serves as the cascade index: with two others, the
    // new one lies two steps in if that place exists.
    for (const QMdiSubWindow* w : area_->subWindowList())
        if (w != sub_ && !w->isMinimized()) ++others;
    const QSize size = UsableSize(room);
    sub_->setGeometry(QRect(CascadePlace(room, size, CascadeStep(area_), others), size));
}

void DocumentWindow::DestroyLater() {
    // The document is gone: no message reaches it any more. The window goes once the
    // event being handled (perhaps its own close) has ended.
    procedure_ = nullptr;
    // Otherwise the area's activation signals would still run this window's handler while it waits
    // to be deleted.
    if (area_) disconnect(area_, nullptr, this, nullptr);
    // The sub-window takes this widget with it as its child. A dialog control has no sub-window,
    // so for it only the procedure is cleared.
    if (sub_) sub_->deleteLater();
}

}  // namespace plat
