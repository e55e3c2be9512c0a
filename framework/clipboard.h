// The clipboard formats of the framework's data kinds and the transfers in them.
//
// A transfer opens the clipboard, empties it, puts one or more formats on it and closes
// it: the formats put between Open and Close reach the clipboard together, when it closes,
// so a reader sees all of them or none. One transfer holds the clipboard at a time; while
// it does, Open fails elsewhere (the caller tells the user that the clipboard is busy).
#pragma once
#include <string>

class QImage;

// The format of a kind: 0 text, 4 "Wk1", 5 DIF, 8 "Biff3", 10 "Csv", 11 "XML Spreadsheet";
// empty for a kind without one.
std::string ClipboardFormat(int kind);
// The formats of pictures.
inline constexpr const char* kClipboardBitmapFormat = "image/png";
inline constexpr const char* kClipboardMetafileFormat = "image/x-emf";

// What the user is told when another transfer holds the clipboard.
inline constexpr const char* kClipboardBusyText = "ClipBoard is opened by the other application!";

class EClipboard {
public:
    EClipboard() = default;
    ~EClipboard();
    EClipboard(const EClipboard&) = delete;
    EClipboard& operator=(const EClipboard&) = delete;

    // False when another transfer holds the clipboard.
    bool Open();
    bool IsOpen() const { return open_; }
    // Forgets what was put since Open; the clipboard itself is emptied when the transfer
    // closes.
    void Empty();
    // 8-bit text (Windows-1252), as the text format.
    bool SetText(const std::string& text);
    // The bytes of a kind's format; false for a kind without one.
    bool SetFormatData(int kind, const std::string& data);
    bool SetBitmap(const QImage& image);
    // An enhanced metafile's bytes.
    bool SetMetafile(const std::string& bytes);
    // Hands what was put to the clipboard, replacing what it held, and releases it.
    void Close();

private:
    struct Pending;
    Pending* pending_ = nullptr;
    bool open_ = false;
};

// One-format transfers (open, empty, put, close); false when nothing was put.
bool SetClipboardText(const std::string& text);
bool SetClipboardFormatData(int kind, const std::string& data);
// Appends the clipboard's text; false when it holds none.
bool GetClipboardText(std::string& buffer);
// Appends the bytes of a kind's format; false when the clipboard holds none.
bool GetClipboardFormat(int kind, std::string& buffer);
// Whether the clipboard offers a format (a MIME type).
bool ClipboardHasFormat(const std::string& format);
