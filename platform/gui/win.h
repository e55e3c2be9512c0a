// The message numbers, key codes, scroll codes and rectangles the framework's window
// procedures are written in. The window layer translates the toolkit's events into them.
#pragma once
#include <cstdint>

namespace plat {

// A window rectangle: left, top, right, bottom (pixels, right and bottom exclusive).
struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WinRect&) const = default;
};

// Messages.
inline constexpr int kMsgSize = 5;
inline constexpr int kMsgSetFocus = 7;
inline constexpr int kMsgKillFocus = 8;
inline constexpr int kMsgPaint = 15;
inline constexpr int kMsgClose = 16;
inline constexpr int kMsgContextMenu = 123;
inline constexpr int kMsgKeyDown = 256;
inline constexpr int kMsgChar = 258;
inline constexpr int kMsgTimer = 275;
inline constexpr int kMsgInitMenu = 278;
inline constexpr int kMsgHScroll = 276;
inline constexpr int kMsgVScroll = 277;
inline constexpr int kMsgMouseMove = 512;
inline constexpr int kMsgLButtonDown = 513;
inline constexpr int kMsgLButtonUp = 514;
inline constexpr int kMsgLButtonDblClk = 515;
inline constexpr int kMsgMouseWheel = 522;
inline constexpr int kMsgMdiActivate = 546;
inline constexpr int kMsgUser = 1024;

// Mouse key flags of the mouse messages.
inline constexpr int kMouseLeft = 1;
inline constexpr int kMouseShift = 4;
inline constexpr int kMouseControl = 8;

// Scroll-bar codes.
inline constexpr int kScrollLineUp = 0;
inline constexpr int kScrollLineDown = 1;
inline constexpr int kScrollPageUp = 2;
inline constexpr int kScrollPageDown = 3;
inline constexpr int kScrollThumbPosition = 4;
inline constexpr int kScrollThumbTrack = 5;
inline constexpr int kScrollTop = 6;
inline constexpr int kScrollBottom = 7;
inline constexpr int kScrollEnd = 8;

// Scroll bars.
inline constexpr int kBarHorizontal = 0;
inline constexpr int kBarVertical = 1;

// Virtual-key codes.
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyPageUp = 33;
inline constexpr int kKeyPageDown = 34;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyDelete = 46;

// A point packed in 64 bits: x in the low 32 bits, y in the high 32.
inline std::int64_t PackPoint(int x, int y) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) |
                                     static_cast<std::uint32_t>(x));
}
inline int PointX(std::int64_t packed) { return static_cast<std::int32_t>(packed & 0xFFFFFFFF); }
inline int PointY(std::int64_t packed) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(packed) >> 32); }

}  // namespace plat
