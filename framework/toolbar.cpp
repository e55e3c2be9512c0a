#include "framework/toolbar.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <map>

#include "framework/application.h"
#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace {

std::map<std::uint16_t, std::string>& Tips() {
    static std::map<std::uint16_t, std::string> tips;
    return tips;
}

// A picture for a button: the initials of its tool tip on a light face.
QIcon Picture(std::uint16_t bitmap, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE8, 0xEC, 0xF4));
    p.setPen(QColor(0x60, 0x70, 0x90));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    QString initials;
    for (const QString& word : plat::ToQt(ToolbarTip(bitmap)).split(' ', Qt::SkipEmptyParts))
        if (initials.size() < 2) initials += word.front().toUpper();
    QFont font = p.font();
    font.setPixelSize(std::max(6, size.height() / 2));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, initials);
    return QIcon(pixmap);
}

const ToolbarButton* Next(const ToolbarTable& table, size_t i) {
    return i < table.size() && table[i].command >= 0 ? &table[i] : nullptr;
}

}  // namespace

void RegisterToolbarTip(std::uint16_t bitmap, const char* tip) {
    Tips()[bitmap] = tip ? std::string(tip).substr(0, 49) : std::string();
}

std::string ToolbarTip(std::uint16_t bitmap) {
    const auto it = Tips().find(bitmap);
    return it == Tips().end() ? std::string() : it->second;
}

EToolBar& TheToolBar() {
    static EToolBar toolbar;
    return toolbar;
}

void EToolBar::InstallDocumentButtons(ToolbarTable* table) {
    // The toolbar is the GUI thread's: every change of it happens there.
    if (!plat::IsGuiThread() && plat::GuiCall([&] { InstallDocumentButtons(table); })) return;
    if (table == shown_) return;
    RemoveDocumentButtons();
    shown_ = table;
    if (!table || table->empty() || (*table)[0].command < 0) return;
    EApplication* app = EApplication::Instance();
    if (!app || !app->Frame()) return;
    ++installs_;
    plat::GuiCall([&] {
        QToolBar* bar = app->Frame()->ToolBar();
        const QSize size = bar->iconSize();
        for (size_t i = 0; const ToolbarButton* b = Next(*table, i); ++i) {
            ToolbarButton& record = (*table)[i];
            record.state |= kButtonEnabled;
            record.state &= ~kButtonAlternate;
            if (record.command == 0) {
                actions_.push_back(bar->addSeparator());
                continue;
            }
            QAction* action = bar->addAction(Picture(b->bitmap, size), plat::ToQt(ToolbarTip(b->bitmap)));
            action->setToolTip(plat::ToQt(ToolbarTip(b->bitmap)));
            const int command = record.command;
            QObject::connect(action, &QAction::triggered, [app, command] {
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
            if (b.command == 0 || (mode == 2 && b.synced)) continue;
            const bool alternate = (b.state & kButtonAlternate) && b.altBitmap;
            const std::uint16_t bitmap = alternate ? b.altBitmap : b.bitmap;
            QAction* a = actions_[i];
            const QSize size(24, 18);
            a->setIcon(Picture(bitmap, size));
            a->setText(plat::ToQt(ToolbarTip(bitmap)));
            a->setToolTip(plat::ToQt(ToolbarTip(bitmap)));
            a->setEnabled((b.state & kButtonEnabled) != 0);
            b.synced = 1;
        }
    });
}
