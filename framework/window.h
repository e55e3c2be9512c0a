// The object behind one MDI child window: the window, its title and title suffix, and
// the shared zone, display and scroll axes bound to it. A window may be made on any
// thread; the window itself is always made, changed and removed on the GUI thread.
#pragma once
#include <atomic>
#include <string>

#include "framework/scroll.h"

// The number of windows that exist.
extern std::atomic<int> OpenWindowCount;

class EWindow : public virtual EEventHandler, public virtual HViewScroll, public virtual VViewScroll {
public:
    EWindow();
    ~EWindow() override;
    EWindow(const EWindow&) = delete;
    EWindow& operator=(const EWindow&) = delete;

    // Binds both axes and the display to the window, then the zone's redraw.
    void Redraw() override;
    void Activate();
    void EnsureDrawn();
    void EnsureDrawnAndFocus();
    void SetClientSizeInches(double width, double height);

    // The caption: the title (shortened beyond 70 characters), then "{suffix}".
    void SetTitle(const char* text);
    void SetTitleSuffix(const char* suffix);
    std::string BuildTitle() const;
    const char* Title() const { return title_; }
    const char* TitleSuffix() const { return titleSuffix_; }

    plat::DocumentWindow* Window() const { return EEventZone::window; }

    // Shared axis members reached without ambiguity.
    HViewScroll& Horizontal() { return *this; }
    VViewScroll& Vertical() { return *this; }

private:
    void ShowCaption();
    char title_[80] = {};
    char titleSuffix_[18] = {};
};
