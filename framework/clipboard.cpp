#include "framework/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

std::string ClipboardFormat(int kind) {
    switch (kind) {
        case 0: return "text/plain";
        case 4: return "application/x-qt-windows-mime;value=\"Wk1\"";
        case 5: return "application/x-qt-windows-mime;value=\"DIF\"";
        case 8: return "application/x-qt-windows-mime;value=\"Biff3\"";
        case 10: return "application/x-qt-windows-mime;value=\"Csv\"";
        case 11: return "application/x-qt-windows-mime;value=\"XML Spreadsheet\"";
        default: return {};
    }
}

bool SetClipboardText(const std::string& text) {
    bool done = false;
    plat::GuiCall([&] {
        if (QClipboard* c = QGuiApplication::clipboard()) {
            c->setText(plat::ToQt(text));
            done = true;
        }
    });
    return done;
}

bool GetClipboardText(std::string& buffer) {
    bool found = false;
    plat::GuiCall([&] {
        const QClipboard* c = QGuiApplication::clipboard();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasText()) return;
        buffer += plat::FromQt(data->text());
        found = true;
    });
    return found;
}

bool SetClipboardFormatData(int kind, const std::string& data) {
    const std::string format = ClipboardFormat(kind);
    if (format.empty()) return false;
    if (kind == 0) return SetClipboardText(data);
    bool done = false;
    plat::GuiCall([&] {
        if (QClipboard* c = QGuiApplication::clipboard()) {
            auto* mime = new QMimeData;
            mime->setData(QString::fromStdString(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
            c->setMimeData(mime);
            done = true;
        }
    });
    return done;
}

bool GetClipboardFormat(int kind, std::string& buffer) {
    const std::string format = ClipboardFormat(kind);
    if (format.empty()) return false;
    if (kind == 0) return GetClipboardText(buffer);
    bool found = false;
    plat::GuiCall([&] {
        const QClipboard* c = QGuiApplication::clipboard();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        const QString type = QString::fromStdString(format);
        if (!data || !data->hasFormat(type)) return;
        const QByteArray bytes = data->data(type);
        buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        found = true;
    });
    return found;
}
