/*
 * Builds item records from arguments in resource-script form and flattens a whole dialog template
 * into the bytes of the binary layout. Data goes one way: the header is written first, then each
 * item in the order of the list, with a local Writer appending to one growing buffer. The run-time
 * layout data (laidOut and the items' cells) has no place in that form and is not written.
 */
#include "platform/gui/dialogtemplate.h"

#include "platform/gui/ansi.h"

namespace plat {

// Numbers are cut to 16 bits, so an id of -1 is kept as 65535. The cell keeps its defaults: the
// item is placed by its box.
DialogItemTemplate DialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx, int cy, int id,
                              const char* text, const char* className) {
    DialogItemTemplate item;
    item.style = style;
    item.classAtom = classAtom;
    if (className) item.className = className;
    item.x = static_cast<std::int16_t>(x);
    item.y = static_cast<std::int16_t>(y);
    item.cx = static_cast<std::int16_t>(cx);
    item.cy = static_cast<std::int16_t>(cy);
    item.id = static_cast<std::uint16_t>(id);
    item.text = text ? text : "";
    return item;
}

namespace {

class Writer {
public:
    void Word(std::uint16_t w) {
        bytes_.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    // Low word first, each word low byte first: 0x50010000 becomes 00 00 01 50.
    void Dword(std::uint32_t d) {
        Word(static_cast<std::uint16_t>(d & 0xFFFF));
        Word(static_cast<std::uint16_t>(d >> 16));
    }
    void Short(std::int16_t s) { Word(static_cast<std::uint16_t>(s)); }
    // An empty string is still written, as its single ending zero word.
    void String(const std::string& text) {
        for (const char16_t c : AnsiToUtf16(text)) Word(c);
        Word(0);
    }
    // Counts from the start of the buffer: 26 bytes are padded to 28.
    void AlignTo4() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint32_t kSetFont = 0x40;

}  // namespace

std::vector<std::uint8_t> SerializeDialogTemplate(const DialogTemplate& dialog) {
    Writer w;
    w.Dword(dialog.style);
    w.Dword(dialog.exStyle);
    w.Word(static_cast<std::uint16_t>(dialog.items.size()));
    w.Short(dialog.x);
    w.Short(dialog.y);
    w.Short(dialog.cx);
    w.Short(dialog.cy);
    w.Word(0);  // no menu
    w.Word(0);  // the standard dialog class
    w.String(dialog.title);
    // A reader learns from this style bit alone whether size and face follow, so they are written
    // exactly when it is set.
    if (dialog.style & kSetFont) {
        w.Word(dialog.pointSize);
        w.String(dialog.face);
    }
    for (const DialogItemTemplate& item : dialog.items) {
        w.AlignTo4();
        w.Dword(item.style);
        w.Dword(item.exStyle);
        w.Short(item.x);
        w.Short(item.y);
        w.Short(item.cx);
        w.Short(item.cy);
        w.Word(item.id);
        // 0xFFFF where a name would begin says that a class atom follows.
        if (item.classAtom) {
            w.Word(0xFFFF);
            w.Word(item.classAtom);
        } else {
            w.String(item.className);
        }
        w.String(item.text);
        w.Word(0);  // no creation data
    }
    return std::move(w.Bytes());
}

}  // namespace plat
