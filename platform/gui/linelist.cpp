/*
 * Shows rows of two texts in a tree widget laid over a document window and reports the row the
 * user opens. Return and double click take separate paths that meet in onOpen. The methods that
 * read or change the rows go through GuiCall, so other threads may use them and wait for the
 * result.
 */
#include "platform/gui/linelist.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>

#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {

// Return opens the current line, as a double click does.
class OpenOnReturn : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(int)> open;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // With a current line the key is consumed even if no handler is set; without one it goes
        // on to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
            if (open) open(indexOfTopLevelItem(currentItem()));
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};

}  // namespace

// Builds the widgets directly, not through GuiCall, so it must run on the GUI thread.
LineListControl::LineListControl(DocumentWindow* window, int firstColumnChars) {
    window->HideScrollBars();
    auto* tree = new OpenOnReturn(window->View());
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setColumnWidth(0, QFontMetrics(tree->font()).horizontalAdvance(QString(firstColumnChars, QChar('o'))));
    // onOpen is looked up when a line is opened, so the user of the control may set it after
    // construction.
    tree->open = [this](int line) {
        if (onOpen) onOpen(line);
    };
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, tree](QTreeWidgetItem* item) {
        if (onOpen) onOpen(tree->indexOfTopLevelItem(item));
    });
    // SetGeometry works through tree_, so this must come first.
    tree_ = tree;
    SetGeometry(window->ClientRect());
    tree->show();
}

LineListControl::~LineListControl() {
    // The tree is a child of the window's view and may already be gone with it; the guarded
    // pointer is then null and nothing is deleted.
    QPointer<QTreeWidget> tree(tree_);
    GuiCall([&] {
        if (QTreeWidget* t = tree.data()) t->deleteLater();
    });
}

void LineListControl::SetLines(const std::vector<std::pair<std::string, std::string>>& lines) {
    GuiCall([&] {
        tree_->clear();
        QList<QTreeWidgetItem*> items;
        for (const auto& [first, second] : lines) items << new QTreeWidgetItem(QStringList{ToQt(first), ToQt(second)});
        tree_->addTopLevelItems(items);
        // An empty list has no current line, and CurrentLine then answers -1.
        if (!items.isEmpty()) tree_->setCurrentItem(items.front());
    });
}

int LineListControl::CurrentLine() const {
    // Also the answer when the GUI has ended and the closure does not run.
    int line = -1;
    GuiCall([&] { line = tree_->currentItem() ? tree_->indexOfTopLevelItem(tree_->currentItem()) : -1; });
    return line;
}

void LineListControl::SetCurrentLine(int line) {
    GuiCall([&] {
        // A line out of range has no item, and the current line stays as it was.
        if (QTreeWidgetItem* item = tree_->topLevelItem(line)) tree_->setCurrentItem(item);
    });
}

void LineListControl::SetGeometry(const WinRect& rect) {
    GuiCall([&] { tree_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height()); });
}

void LineListControl::Focus() {
    GuiCall([&] { tree_->setFocus(Qt::OtherFocusReason); });
}

QWidget* LineListControl::Widget() const {
    return tree_;
}

}  // namespace plat
