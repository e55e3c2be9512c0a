/*
 * Ties one MDI child window to the zone, display and scroll bases of EWindow. The constructor
 * makes the window through GuiCall and stores its pointer; the other methods test that pointer, so
 * an object without a window still works as a plain zone. Redraw binds the bases to the window,
 * and Activate draws first if the contents are not ready.
 */
#include "framework/window.h"

#include <QMdiArea>
#include <QScreen>
#include <cstring>

#include "core/files.h"
#include "framework/application.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

std::atomic<int> OpenWindowCount{0};

EWindow::EWindow() {
    plat::DocumentWindow* made = nullptr;
    EApplication* app = EApplication::Instance();
    plat::GuiCall([&] {
        // Without an application or frame the pointer stays null and the window is not counted;
        // the destructor then leaves the count alone too.
        if (!app || !app->Frame()) return;
        made = new plat::DocumentWindow(app->Frame()->Mdi());
        // The only window fills the area from its top-left corner; later ones take the
        // area's cascade places.
        made->PlaceNew(OpenWindowCount.load() == 0);
    });
    EEventZone::window = ownerWindow = made;
    readiness = 0;
    layoutPending = 1;
    if (made) ++OpenWindowCount;
}

EWindow::~EWindow() {
    plat::DocumentWindow* made = EEventZone::window;
    if (!made) return;
    plat::GuiCall([made] { made->DestroyLater(); });
    --OpenWindowCount;
}

void EWindow::Redraw() {
    if (EEventZone::window) {
        // The bases keep window pointers of their own, set before the zone's redraw because that
        // runs UpdateMetrics and may invalidate.
        HViewScroll::barWindow = EEventZone::window;
        HViewScroll::barKind = plat::kBarHorizontal;
        VViewScroll::barWindow = EEventZone::window;
        VViewScroll::barKind = plat::kBarVertical;
        EDisplay::window = EEventZone::window;
    }
    EEventZone::Redraw();
}

void EWindow::Activate() {
    plat::DocumentWindow* w = EEventZone::window;
    if (w) plat::GuiCall([w] { w->Activate(); });
    EnsureDrawn();
    // Focus comes last, once the window is active and its contents have been drawn.
    if (w) plat::GuiCall([w] { w->SetKeyboardFocus(); });
}

void EWindow::EnsureDrawn() {
    if (!(readiness & kReadyContents)) Redraw();
}

void EWindow::EnsureDrawnAndFocus() {
    EnsureDrawn();
    SetFocus();
}

void EWindow::SetClientSizeInches(double width, double height) {
    plat::DocumentWindow* w = EEventZone::window;
    if (!w) return;
    plat::GuiCall([&] {
        const QScreen* screen = w->screen();
        const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
        const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
        // Fractions of a pixel are cut off: 5 by 3.3 inches at 96 dots per inch gives 480 by 316.
        w->SetClientSize(static_cast<int>(dpiX * width), static_cast<int>(dpiY * height));
    });
}

void EWindow::SetTitle(const char* text) {
    char shortened[80];
    AbbreviatePath(text ? text : "", shortened);
    std::memcpy(title_, shortened, strnlen(shortened, sizeof title_ - 1) + 1);
    ShowCaption();
}

void EWindow::SetTitleSuffix(const char* suffix) {
    // Room for 17 characters between the braces; a longer suffix is cut.
    std::memset(titleSuffix_, 0, sizeof titleSuffix_);
    if (suffix) std::strncpy(titleSuffix_, suffix, sizeof titleSuffix_ - 1);
    ShowCaption();
}

std::string EWindow::BuildTitle() const {
    std::string caption = title_;
    // Title "a.lst" with suffix "2" shows as "a.lst{2}"; an empty suffix adds no braces.
    if (titleSuffix_[0]) caption += std::string("{") + titleSuffix_ + "}";
    return caption;
}

void EWindow::ShowCaption() {
    plat::DocumentWindow* w = EEventZone::window;
    if (!w) return;
    const std::string caption = BuildTitle();
    plat::GuiCall([&] { w->SetCaption(caption); });
}
