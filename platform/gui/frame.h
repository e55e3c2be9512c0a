// The frame window: menu bar, toolbar, MDI area and status bar. Menu commands go to one
// callback with their command numbers; closing the frame asks another.
#pragma once
#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace plat {

// One line of a menu table. depth 0 is a menu of the menu bar, 1 an item in it, 2 an item
// of a submenu. command 0 makes the line a submenu (its items follow at depth + 1), -1 a
// separator. In the text a backspace separates the item text from its key text ("Ctrl+N"),
// which also becomes the item's shortcut.
struct MenuLine {
    int depth;
    int command;
    const char* text;
    // A submenu filled at run time (recent files, ...), reached by its command number.
    bool popup = false;
};

// First command number of the MDI window list.
inline constexpr int kFirstWindowCommand = 20001;

// The status bar: a raised strip with the status text in 10-point Arial.
class StatusStrip : public QWidget {
public:
    explicit StatusStrip(int height, QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int height_;
};

class FrameWindow : public QMainWindow {
public:
    // buttonHeight: the toolbar button height; the toolbar and the status bar are 3 pixels
    // higher than it.
    FrameWindow(const QString& title, const std::vector<MenuLine>& menu, int buttonWidth, int buttonHeight);

    QMdiArea* Mdi() const { return mdi_; }
    QToolBar* ToolBar() const { return toolBar_; }
    StatusStrip* Status() const { return status_; }
    // The item of a command, or null.
    QAction* Action(int command) const;
    // A submenu filled at run time, by its command number; null when there is none.
    QMenu* Popup(int command) const;
    // The menus of the menu bar, in order.
    std::vector<QMenu*> TopMenus() const;
    // The menu-bar position of the first item of a command: (menu, item); false when none.
    bool FindMenuCommand(int command, int& menu, int& item) const;
    // Enables or greys every item (not the submenus) of the menu that holds the command.
    void EnableSubmenuItems(int command, bool enable);
    // Sets the text of item itemCommand of the submenu popupCommand, adding the item when
    // it is not there yet.
    void SetPopupItem(int popupCommand, int itemCommand, const QString& text);
    // The items of a submenu, in order.
    std::vector<QAction*> PopupItems(int popupCommand) const;
    // Called before a menu of the bar opens.
    std::function<void()> onMenuOpen;
    // The menu whose items list the MDI windows (the one with the given title).
    void SetWindowListMenu(const QString& title);

    // Called with the command number of a chosen item; answers whether it was handled.
    std::function<bool(int)> onCommand;
    // Asked when the frame is to close; false keeps it open.
    std::function<bool()> onClose;
    // Called with the paths of local files dropped on the frame; while unset the frame
    // takes no drops.
    std::function<void(const std::vector<std::string>&)> onDropFiles;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillWindowList(QMenu* menu);
    QMdiArea* mdi_;
    QToolBar* toolBar_;
    StatusStrip* status_;
    std::map<int, QAction*> actions_;
    std::map<int, QMenu*> popups_;
    std::vector<QAction*> windowItems_;
};

}  // namespace plat
