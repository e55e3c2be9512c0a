/*
 * Moves text and other formats between the program and the system clipboard. Writing is a
 * transfer: Open takes a lock shared by all EClipboard objects, the Set calls collect data in
 * Pending, and Close hands everything over on the GUI thread and frees the lock. Until then the
 * clipboard keeps its old content. The reading functions take no lock and query the clipboard
 * directly, also on the GUI thread. ClipboardFormat maps a kind number to the MIME name used in
 * both directions.
 */
#include "framework/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <memory>
#include <mutex>

#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace {

// Held by the transfer that has the clipboard open.
std::mutex& ClipboardLock() {
    // A local static is made at first use, so it is ready even for a call during static
    // initialization.
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string ClipboardFormat(int kind) {
    switch (kind) {
        case 0: return "text/plain";
        // In this form Qt on Windows uses the native clipboard format of the quoted name.
        case 4: return "application/x-qt-windows-mime;value=\"Wk1\"";
        case 5: return "application/x-qt-windows-mime;value=\"DIF\"";
        case 8: return "application/x-qt-windows-mime;value=\"Biff3\"";
        case 10: return "application/x-qt-windows-mime;value=\"Csv\"";
        case 11: return "application/x-qt-windows-mime;value=\"XML Spreadsheet\"";
        // The empty name marks an unknown kind; callers test for it and refuse.
        default: return {};
    }
}

// The formats collected by an open transfer: made into the clipboard's data at Close.
struct EClipboard::Pending {
    QString text;
    // Kept apart from the text so that an empty string can be put on the clipboard too.
    bool hasText = false;
    // Emptied or given something: the clipboard changes when the transfer closes.
    bool touched = false;
    std::vector<std::pair<QString, QByteArray>> formats;
};

EClipboard::~EClipboard() {
    // A transfer that is merely dropped still publishes what it collected, and its lock is
    // released.
    if (open_) Close();
}

bool EClipboard::Open() {
    if (open_) return true;
    // Refuses instead of waiting. Close needs the GUI thread while it holds the lock, so a GUI
    // thread waiting here could block both.
    if (!ClipboardLock().try_lock()) return false;
    open_ = true;
    pending_ = new Pending;
    return true;
}

void EClipboard::Empty() {
    if (!open_) return;
    *pending_ = Pending{};
    // With nothing set afterwards, Close still puts out an empty data object, which clears the
    // clipboard.
    pending_->touched = true;
}

bool EClipboard::SetText(const std::string& text) {
    if (!open_) return false;
    pending_->text = plat::ToQt(text);
    pending_->hasText = true;
    pending_->touched = true;
    return true;
}

bool EClipboard::SetFormatData(int kind, const std::string& data) {
    if (!open_) return false;
    // Text takes its own path because it needs conversion to a Qt string; the other kinds are kept
    // as raw bytes.
    if (kind == 0) return SetText(data);
    const std::string format = ClipboardFormat(kind);
    if (format.empty()) return false;
    pending_->formats.emplace_back(QString::fromStdString(format),
                                   QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    pending_->touched = true;
    return true;
}

bool EClipboard::SetBitmap(const QImage& image) {
    if (!open_ || image.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding leaves the transfer as it was, with the earlier formats still in it.
    if (!image.save(&buffer, "PNG")) return false;
    pending_->formats.emplace_back(kClipboardBitmapFormat, png);
    pending_->touched = true;
    return true;
}

bool EClipboard::SetMetafile(const std::string& bytes) {
    if (!open_) return false;
    pending_->formats.emplace_back(kClipboardMetafileFormat, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    pending_->touched = true;
    return true;
}

void EClipboard::Close() {
    if (!open_) return;
    // Takes over the raw pointer, so the collected data are freed when this function returns.
    std::unique_ptr<Pending> pending(pending_);
    pending_ = nullptr;
    // The clipboard belongs to the GUI thread: the data go there in one piece.
    if (pending->touched) plat::GuiCall([&] {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c) return;
        auto* mime = new QMimeData;
        if (pending->hasText) mime->setText(pending->text);
        for (const auto& [format, bytes] : pending->formats) mime->setData(format, bytes);
        // The clipboard takes ownership of mime, so it is not deleted here.
        c->setMimeData(mime);
    });
    // The lock is held until the data are handed over, so another transfer cannot slip in before
    // them.
    open_ = false;
    ClipboardLock().unlock();
}

bool SetClipboardText(const std::string& text) {
    EClipboard clipboard;
    if (!clipboard.Open()) return false;
    clipboard.Empty();
    const bool put = clipboard.SetText(text);
    clipboard.Close();
    return put;
}

bool SetClipboardFormatData(int kind, const std::string& data) {
    // Tested before the transfer starts: after Empty, a refused kind would leave Close to wipe the
    // clipboard.
    if (ClipboardFormat(kind).empty()) return false;
    EClipboard clipboard;
    if (!clipboard.Open()) return false;
    clipboard.Empty();
    const bool put = clipboard.SetFormatData(kind, data);
    clipboard.Close();
    return put;
}

bool GetClipboardText(std::string& buffer) {
    bool found = false;
    plat::GuiCall([&] {
        const QClipboard* c = QGuiApplication::clipboard();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasText()) return;
        // Appends, so what the caller already has in the buffer stays. Without text on the
        // clipboard the buffer is unchanged and the result false.
        buffer += plat::FromQt(data->text());
        found = true;
    });
    return found;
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
        // The explicit size keeps zero bytes inside binary data.
        buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        found = true;
    });
    return found;
}

bool ClipboardHasFormat(const std::string& format) {
    // Stays false when there is no clipboard or it holds no data.
    bool has = false;
    plat::GuiCall([&] {
        const QClipboard* c = QGuiApplication::clipboard();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        has = data && data->hasFormat(QString::fromStdString(format));
    });
    return has;
}
