/*
 * Lays out a document's button table as QActions on the frame's tool bar and later copies each
 * row's state back onto its action. Row i of the table and entry i of actions_ belong together,
 * separators included, and UpdateButtonStates relies on that. The table is held by pointer only,
 * so it must outlive the time it is shown. A call from another thread hands itself to
 * plat::GuiCall and carries on in place only when that returns false.
 */
#include "framework/toolbar.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>
#include <map>

#include "framework/application.h"
#include "framework/frameworkstate.h"
#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace {

std::map<std::uint16_t, std::string>& Tips() {
    static std::map<std::uint16_t, std::string> tips;
    return tips;
}

const ToolbarButton* Next(const ToolbarTable& table, size_t i) {
    // A table ends at its size or at a negative command, whichever comes first, so an end row is
    // optional.
    return i < table.size() && table[i].command >= 0 ? &table[i] : nullptr;
}

}  // namespace

void RegisterToolbarTip(std::uint16_t bitmap, const char* tip) {
    // Registering a bitmap again replaces its tip; a null tip is stored as empty, and a longer one
    // is cut to 49 bytes.
    Tips()[bitmap] = tip ? std::string(tip).substr(0, 49) : std::string();
}

std::string ToolbarTip(std::uint16_t bitmap) {
    const auto it = Tips().find(bitmap);
    return it == Tips().end() ? std::string() : it->second;
}

EToolBar& TheToolBar() { return TheFrameworkState().toolbar; }

void EToolBar::InstallDocumentButtons(ToolbarTable* table) {
    // The toolbar is the GUI thread's: every change of it happens there.
    if (!plat::IsGuiThread() && plat::GuiCall([&] { InstallDocumentButtons(table); })) return;
    // The test is on the pointer alone, so a table edited in place is laid out anew only after
    // RemoveDocumentButtons.
    if (table == shown_) return;
    RemoveDocumentButtons();
    shown_ = table;
    if (!table || table->empty() || (*table)[0].command < 0) return;
    EApplication* app = EApplication::Instance();
    if (!app || !app->Frame()) return;
    ++installs_;
    plat::GuiCall([&] {
        QToolBar* bar = app->Frame()->ToolBar();
        for (size_t i = 0; const ToolbarButton* b = Next(*table, i); ++i) {
            ToolbarButton& record = (*table)[i];
            record.state |= kButtonEnabled;
            record.state &= ~kButtonAlternate;
            if (record.command == 0) {
                actions_.push_back(bar->addSeparator());
                continue;
            }
            QAction* action = bar->addAction(ToolbarPicture(b->bitmap), plat::ToQt(ToolbarTip(b->bitmap)));
            action->setToolTip(plat::ToQt(ToolbarTip(b->bitmap)));
            const int command = record.command;
            QObject::connect(action, &QAction::triggered, [app, command] {
                // Commands 1 to 49 go to whichever document is active at the time of the click, 50
                // and up to the application.
                if (command < 50) {
                    if (EDocument* active = app->Active()) active->DoDocumentCommand(command);
                } else {
                    app->DoCommand(command);
                }
            });
            record.synced = 1;
            actions_.push_back(action);
        }
    });
}

void EToolBar::RemoveDocumentButtons() {
    if (!plat::IsGuiThread() && plat::GuiCall([&] { RemoveDocumentButtons(); })) return;
    if (!shown_) return;
    EApplication* app = EApplication::Instance();
    std::vector<QAction*> actions;
    actions.swap(actions_);
    shown_ = nullptr;
    if (!app || !app->Frame()) return;
    plat::GuiCall([&] {
        QToolBar* bar = app->Frame()->ToolBar();
        for (QAction* a : actions) {
            bar->removeAction(a);
            // Deferred, since the removal may be running inside this very action's triggered
            // handler.
            a->deleteLater();
        }
    });
}

void EToolBar::UpdateButtonStates(int mode) {
    if (!plat::IsGuiThread() && plat::GuiCall([&] { UpdateButtonStates(mode); })) return;
    if (!shown_) return;
    plat::GuiCall([&] {
        for (size_t i = 0; Next(*shown_, i) && i < actions_.size(); ++i) {
            ToolbarButton& b = (*shown_)[i];
            // Mode 2 passes over rows with synced set, so whoever changes a state has to clear
            // synced for the change to show.
            if (b.command == 0 || (mode == 2 && b.synced)) continue;
            const bool alternate = (b.state & kButtonAlternate) && b.altBitmap;
            const std::uint16_t bitmap = alternate ? b.altBitmap : b.bitmap;
            QAction* a = actions_[i];
            a->setIcon(ToolbarPicture(bitmap));
            a->setText(plat::ToQt(ToolbarTip(bitmap)));
            a->setToolTip(plat::ToQt(ToolbarTip(bitmap)));
            a->setEnabled((b.state & kButtonEnabled) != 0);
            b.synced = 1;
        }
    });
}
