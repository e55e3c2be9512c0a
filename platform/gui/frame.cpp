/*
 * Builds the main window from a menu table and routes its items by command number. The constructor
 * fills actions_ and popups_, the maps through which the later calls find an item or a submenu. A
 * chosen item calls onCommand, which is read at that moment and so may be set after construction.
 * The window list works differently: its items are kept in windowItems_, are rebuilt whenever
 * their menu opens and activate a window directly, without a command. Dropped files and the
 * request to close go to callbacks too.
 */
#include "platform/gui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "platform/gui/fonts.h"
#include "platform/gui/qtext.h"

namespace plat {

StatusStrip::StatusStrip(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedHeight(height);
    setAutoFillBackground(false);
}

void StatusStrip::SetText(const QString& text) {
    text_ = text;
    update();
}

// The width is only a wish: the frame adds the strip to the status bar with a stretch of 1, so it
// grows with the window.
QSize StatusStrip::sizeHint() const {
    return QSize(200, height_);
}

void StatusStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // Covers the whole strip, because the automatic background fill is switched off.
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    QFont font(SubstituteFace("Arial"));
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(QRect(8, 0, width() - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

FrameWindow::FrameWindow(const QString& title, const std::vector<MenuLine>& menu, int buttonWidth, int buttonHeight) {
    setWindowTitle(title);
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);

    toolBar_ = new QToolBar(this);
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(buttonWidth - 6, buttonHeight - 6));
    toolBar_->setFixedHeight(buttonHeight + 3);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    status_ = new StatusStrip(buttonHeight + 3);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(status_, 1);

    // Entry d is the menu that takes the lines of depth d + 1: parents[0] is the latest menu of
    // the bar, parents[1] the latest submenu in it. The table must therefore list each menu before
    // its items.
    QMenu* parents[3] = {nullptr, nullptr, nullptr};
    for (const MenuLine& line : menu) {
        QString text = ToQt(line.text ? line.text : "");
        QString keys;
        // For "New", a backspace and "Ctrl+N" the cut is 3: the text becomes "New" and the keys
        // are taken from position 4.
        if (const auto cut = text.indexOf(QChar('\b')); cut >= 0) {
            keys = text.mid(cut + 1);
            text = text.left(cut);
        }
        if (line.depth == 0) {
            parents[0] = menuBar()->addMenu(text);
            connect(parents[0], &QMenu::aboutToShow, this, [this] {
                if (onMenuOpen) onMenuOpen();
            });
            continue;
        }
        QMenu* parent = parents[std::min(line.depth, 2) - 1];
        // A line with no menu to go into, such as an item ahead of the first menu, is dropped.
        if (!parent) continue;
        // The popup flag is tested before command 0, so a submenu filled at run time is stored
        // under its number and does not become the parent of the lines that follow.
        if (line.command < 0) {
            parent->addSeparator();
        } else if (line.popup) {
            popups_[line.command] = parent->addMenu(text);
        } else if (line.command == 0) {
            parents[std::min(line.depth, 2)] = parent->addMenu(text);
        } else {
            QAction* action = parent->addAction(text);
            if (!keys.isEmpty()) action->setShortcut(QKeySequence(keys));
            // Copied so that the lambda holds the number itself and does not depend on the table
            // after construction.
            const int command = line.command;
            connect(action, &QAction::triggered, this, [this, command] {
                if (onCommand) onCommand(command);
            });
            // When a command occurs twice, the map keeps the later item, though both items send
            // the command.
            actions_[command] = action;
        }
    }
}

QAction* FrameWindow::Action(int command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

bool FrameWindow::FindMenuCommand(int command, int& menu, int& item) const {
    const auto menus = TopMenus();
    for (size_t m = 0; m < menus.size(); ++m) {
        // Items of submenus count as the items of the menu that holds them.
        std::vector<QMenu*> stack{menus[m]};
        // Separators are counted, submenu entries are not, and the items of a submenu are numbered
        // after all those of the menu around it. For item A, a submenu with X and Y, then item B,
        // the numbers are A 0, B 1, X 2, Y 3.
        int index = 0;
        while (!stack.empty()) {
            QMenu* current = stack.back();
            stack.pop_back();
            for (QAction* a : current->actions()) {
                if (a->menu()) {
                    stack.push_back(a->menu());
                    continue;
                }
                if (a == Action(command)) {
                    menu = static_cast<int>(m);
                    item = index;
                    return true;
                }
                ++index;
            }
        }
    }
    return false;
}

// Works on the whole bar menu in which the command is found, nested submenus included; an unknown
// command changes nothing.
void FrameWindow::EnableSubmenuItems(int command, bool enable) {
    int menu = 0, item = 0;
    if (!FindMenuCommand(command, menu, item)) return;
    std::vector<QMenu*> stack{TopMenus()[static_cast<size_t>(menu)]};
    while (!stack.empty()) {
        QMenu* current = stack.back();
        stack.pop_back();
        for (QAction* a : current->actions()) {
            if (a->menu()) {
                // The items of these two run-time submenus keep their state. If one of them does
                // not exist, Popup gives null, which equals no menu here.
                if (a->menu() != Popup(10003) && a->menu() != Popup(10014)) stack.push_back(a->menu());
                continue;
            }
            // The entries of the window list stay usable whatever happens to the rest of their
            // menu.
            if (!a->isSeparator() && std::find(windowItems_.begin(), windowItems_.end(), a) == windowItems_.end())
                a->setEnabled(enable);
        }
    }
}

void FrameWindow::SetPopupItem(int popupCommand, int itemCommand, const QString& text) {
    QMenu* popup = Popup(popupCommand);
    if (!popup) return;
    // The search covers the items of all menus, not just this popup, so itemCommand must not be in
    // use elsewhere.
    if (QAction* existing = Action(itemCommand)) {
        existing->setText(text);
        return;
    }
    QAction* action = popup->addAction(text);
    connect(action, &QAction::triggered, this, [this, itemCommand] {
        if (onCommand) onCommand(itemCommand);
    });
    actions_[itemCommand] = action;
}

std::vector<QAction*> FrameWindow::PopupItems(int popupCommand) const {
    std::vector<QAction*> items;
    if (QMenu* popup = Popup(popupCommand))
        for (QAction* a : popup->actions()) items.push_back(a);
    return items;
}

QMenu* FrameWindow::Popup(int command) const {
    const auto it = popups_.find(command);
    return it == popups_.end() ? nullptr : it->second;
}

std::vector<QMenu*> FrameWindow::TopMenus() const {
    std::vector<QMenu*> menus;
    for (QAction* a : menuBar()->actions())
        if (a->menu()) menus.push_back(a->menu());
    return menus;
}

void FrameWindow::SetWindowListMenu(const QString& title) {
    for (QMenu* menu : TopMenus()) {
        // The title must match exactly, including any "&" it was given in the menu table.
        if (menu->title() != title) continue;
        // Connected after the constructor's own handler for this menu, so onMenuOpen runs first
        // and the list is filled after it.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
    }
}

void FrameWindow::FillWindowList(QMenu* menu) {
    for (QAction* a : windowItems_) {
        menu->removeAction(a);
        // Deletion waits for the event loop, so an action whose signal is still being delivered is
        // not destroyed during it.
        a->deleteLater();
    }
    // EnableSubmenuItems compares against this list, so it must not keep pointers to the removed
    // items.
    windowItems_.clear();
    const auto windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    windowItems_.push_back(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        // A title's own "&" stays a character, not the item's shortcut letter.
        QString title = w->windowTitle();
        title.replace('&', "&&");
        // The title goes in last, so a "%1" inside it is not taken for a placeholder. A second
        // window named "A&B" becomes "&2 A&&B" and shows as "2 A&B".
        QAction* a = menu->addAction(QString("&%1 %2").arg(n + 1).arg(title));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
        windowItems_.push_back(a);
        ++n;
    }
}

namespace {

// The local files a drag carries; empty when it carries none.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    // Web addresses and other remote links are left out, so a mixed drag delivers just its local
    // files.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(FromQt(url.toLocalFile()));
    return files;
}

}  // namespace

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (onDropFiles && !DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void FrameWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Qt asks again while the drag moves over the frame, so the test is the same as on entering.
    if (onDropFiles && !DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (!onDropFiles || files.empty()) return;
    event->acceptProposedAction();
    // No drop is taken while the dropped files are being opened.
    setAcceptDrops(false);
    // A copy, so the function being run stays alive even if onDropFiles is replaced during the
    // call.
    const auto drop = onDropFiles;
    drop(files);
    setAcceptDrops(true);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // Without an onClose callback the frame simply closes.
    if (onClose && !onClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace plat
