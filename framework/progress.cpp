/*
 * Shows nested operations as one bar in a modeless box and turns its Cancel into an error on the
 * interpreter thread. The callbacks put in the UI table lock one shared set of levels, which maps
 * a step at any of the three tracked depths to a single bar position and hands it to the box,
 * whose widgets are touched inside GUI calls. Cancel travels the other way, as an atomic flag that
 * the callbacks poll. A level is begun, given a range and then stepped; steps before the first
 * range are dropped.
 */
#include "framework/progress.h"

#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_15xx.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"

namespace {

constexpr int kCancelItem = 1;
constexpr int kTitleItem = 1002;
constexpr int kMessageItem = 1003;
constexpr int kPercentItem = 1004;
constexpr int kBarItem = 1005;
constexpr int kTimeItem = 1006;

// "ProgressBox": Cancel, the title, the message line, the percentage, the bar and the time
// remaining.
const plat::DialogTemplate& ProgressBoxTemplate() {
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.style = 0x80C800C0;
        d.cx = 240;
        d.cy = 110;
        d.title = "Progress Box";
        d.pointSize = 9;
        d.face = "Tahoma";
        d.items = {plat::DialogItem(0x50010000, plat::kClassButton, 95, 86, 50, 14, kCancelItem, "Cancel"),
                   plat::DialogItem(0x50000001, plat::kClassStatic, 10, 8, 220, 10, kTitleItem, ""),
                   plat::DialogItem(0x50000001, plat::kClassStatic, 10, 22, 220, 10, kMessageItem, ""),
                   plat::DialogItem(0x50000002, plat::kClassStatic, 194, 42, 36, 10, kPercentItem, ""),
                   plat::DialogItem(0x50000001, 0, 10, 40, 180, 12, kBarItem, "", "msctls_progress32"),
                   plat::DialogItem(0x50000001, plat::kClassStatic, 10, 62, 220, 10, kTimeItem, "")};
        return d;
    }();
    return t;
}

// Set on the GUI thread by Cancel; taken on the interpreter thread.
std::atomic<bool> cancelRequested{false};

// The box on the GUI thread. Every field is used inside a GUI call only.
class ProgressBox : public ProgressView {
public:
    void Open(const std::string& title) override {
        plat::GuiCall([&] {
            delete dialog_.data();
            auto* box = new plat::TemplateDialog(ProgressBoxTemplate(), plat::OwnerWindow());
            box->setModal(false);
            box->setAttribute(Qt::WA_ShowWithoutActivating);
            box->SetProcedure([](int message, std::uint64_t wParam, std::int64_t) -> std::int64_t {
                // Cancel, Escape and the close box ask the reporting thread to stop: it
                // raises the error itself, no error is raised in here.
                if (message == plat::kMsgDialogClose ||
                    (message == plat::kMsgCommand && ((wParam & 0xFFFF) == kCancelItem || (wParam & 0xFFFF) == 2)))
                    cancelRequested.store(true);
                return message == plat::kMsgCommand ? 1 : 0;
            });
            box->SetItemText(kTitleItem, title);
            // The new box is passed in because dialog_ does not point to it yet. Percentage and
            // bar stay hidden until a range is set.
            Show(kPercentItem, false, box);
            Show(kBarItem, false, box);
            if (const QScreen* screen = box->screen()) {
                const QRect g = screen->geometry();
                const ScreenPoint at = CentredDialogPosition(g.width(), g.height(), box->width(), box->height());
                // The centred position is relative to the screen, so the screen's own origin is
                // added; without it a box on a second screen would land on the wrong one.
                box->move(g.x() + at.x, g.y() + at.y);
            }
            box->show();
            dialog_ = box;
            // While a run is busy the box counts as a modal dialog for the documents.
            EApplication* app = EApplication::Instance();
            // Remembers whether this box raised the modal flag, so that Close clears only a flag
            // set here and not one held by another dialog.
            setModal_ = app && app->busy.load() == 1 && app->modal.load() == 0;
            if (setModal_) app->modal.store(1);
        });
    }
    void Close() override {
        plat::GuiCall([&] {
            delete dialog_.data();
            dialog_ = nullptr;
            if (EApplication* app = EApplication::Instance(); app && setModal_) app->modal.store(0);
            setModal_ = false;
        });
    }
    void SetTitle(const std::string& title) override { SetText(kTitleItem, title); }
    void SetMessage(const std::string& text) override { SetText(kMessageItem, text); }
    void ShowBar(bool on) override {
        plat::GuiCall([&] {
            if (!dialog_) return;
            Show(kPercentItem, on);
            Show(kBarItem, on);
            if (on) {
                // The bar counts in the units of the levels, so SetBar takes their positions
                // unscaled.
                dialog_->SetBarRange(kBarItem, 0, static_cast<int>(kProgressUnits));
                dialog_->SetBarPosition(kBarItem, 0);
            }
        });
    }
    void SetBar(int position) override {
        plat::GuiCall([&] {
            if (dialog_) dialog_->SetBarPosition(kBarItem, position);
        });
    }
    void SetPercent(int percent) override {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", percent);
        SetText(kPercentItem, text);
    }
    void SetTimeText(const std::string& text) override { SetText(kTimeItem, text); }

    QWidget* Window() const { return dialog_.data(); }

private:
    void SetText(int id, const std::string& text) {
        plat::GuiCall([&] {
            if (dialog_) dialog_->SetItemText(id, text);
        });
    }
    void Show(int id, bool on, plat::TemplateDialog* box = nullptr) {
        plat::TemplateDialog* d = box ? box : dialog_.data();
        if (!d) return;
        if (QWidget* w = d->Control(id)) {
            w->setEnabled(on);
            w->setVisible(on);
        }
    }
    // Becomes null by itself when the dialog is destroyed elsewhere, hence the test before each
    // use.
    QPointer<plat::TemplateDialog> dialog_;
    bool setModal_ = false;
};

ProgressBox& Box() {
    static ProgressBox box;
    return box;
}

// The levels, used by the reporting thread; the lock only keeps a report from another
// thread from meeting one in progress.
std::mutex levelsMutex;
ProgressLevels& Levels() {
    // Calling Box() here constructs the box first, so it also outlives the levels at exit.
    static ProgressLevels levels(Box());
    return levels;
}

// The lock is not recursive: f must not report progress itself, and PollProgressCancel is called
// outside it because raising an error may lead to another callback.
template <class F>
void WithLevels(F&& f) {
    std::lock_guard lock(levelsMutex);
    f(Levels());
}

void BoxBegin(const char* title) {
    PollProgressCancel();
    WithLevels([&](ProgressLevels& l) { l.Begin(title); });
}
void BoxRange(double low, double high) {
    PollProgressCancel();
    WithLevels([&](ProgressLevels& l) { l.Range(low, high); });
}
// Polls after the step, unlike the callbacks above, so the bar already shows the finished step
// when a cancel raises its error.
void BoxStep(double value) {
    WithLevels([&](ProgressLevels& l) { l.Step(value); });
    PollProgressCancel();
}
void BoxMessage(const char* text) {
    PollProgressCancel();
    WithLevels([&](ProgressLevels& l) { l.Message(text); });
}
// The closing callbacks do not poll, so a pending cancel cannot keep a level from being ended.
void BoxEnd() {
    WithLevels([](ProgressLevels& l) { l.End(); });
}
void BoxEndLevel() {
    WithLevels([](ProgressLevels& l) { l.EndLevel(); });
}
void BoxReset() {
    WithLevels([](ProgressLevels& l) { l.Reset(); });
}

}  // namespace

ProgressLevels::ProgressLevels(ProgressView& view, std::function<std::time_t()> clock)
    : view_(view), clock_(clock ? std::move(clock) : [] { return std::time(nullptr); }) {}

// Only the two largest units are shown: 3725 gives 1 hours and 02 minutes, 125 gives 2 minutes and
// 05 seconds.
std::string ProgressLevels::RemainingText(long seconds) {
    char text[80];
    const long hours = seconds / 3600;
    const long minutes = (seconds % 3600) / 60;
    if (hours > 0) std::snprintf(text, sizeof text, "Time remaining: %ld hours and %02ld minutes", hours, minutes);
    else if (minutes > 0) std::snprintf(text, sizeof text, "Time remaining: %ld minutes and %02ld seconds", minutes, seconds % 60);
    else std::snprintf(text, sizeof text, "Time remaining: %ld seconds", seconds);
    return text;
}

void ProgressLevels::RestartForecast() {
    view_.SetTimeText("");
    start_ = lastTime_ = clock_();
    timePosition_ = levels_[0].position;
}

// depth_ is -1 when nothing runs. Levels deeper than 2 are counted, so that their ends match, but
// leave the bar alone.
void ProgressLevels::Begin(const char* title) {
    ++depth_;
    const std::string text = title ? title : "";
    if (depth_ == 0) {
        // A box kept open after its last level ended is used again.
        if (boxOpen_) view_.SetTitle(text);
        else view_.Open(text);
        rangeSet_ = false;
        levels_[0].offset = 0;
        levels_[0].span = 1;
        levels_[0].position = 0;
        RestartForecast();
    } else if (depth_ <= 2) {
        const Level& outer = levels_[depth_ - 1];
        levels_[depth_].offset = outer.position;
        // span is a divisor: the inner level fills one unit of the outer range. With an outer
        // range of 0 to 10 standing at 3, it starts at 30% and covers a tenth of the bar.
        levels_[depth_].span = (outer.high - outer.low) * outer.span;
    }
    boxOpen_ = true;
    if (depth_ <= 2) {
        Level& l = levels_[depth_];
        // The default range 0 to 1 lets an inner level fill all of its outer level when that one
        // never set a range.
        l.low = l.current = 0;
        l.high = 1;
        l.position = l.offset;
    }
}

void ProgressLevels::Range(double low, double high) {
    if (depth_ < 0 || depth_ > 2) return;
    if (!rangeSet_) {
        view_.ShowBar(true);
        lastDrawn_ = 0;
        // No real percentage equals -1, so the first drawing writes the text.
        lastPercent_ = -1;
        rangeSet_ = true;
    }
    if (!std::isfinite(low)) low = 0;
    // An empty or reversed range ends at its low value.
    if (!(high > low)) {
        // Range(5, 2) becomes 4 to 5: the division in Step never meets a zero width, and a step to
        // 5 fills the level.
        high = low;
        low -= 1;
    }
    Level& l = levels_[depth_];
    l.low = l.current = low;
    l.high = high;
    if (depth_ == 0) {
        RestartForecast();
        Step(low);
    }
}

void ProgressLevels::Step(double value) {
    if (depth_ < 0 || depth_ > 2 || !rangeSet_) return;
    Level& l = levels_[depth_];
    // Written as a negation so that NaN also falls back to the low value.
    if (!(value >= l.low)) value = l.low;
    if (value > l.high) value = l.high;
    l.current = value;
    // Continuing the example of 30% and span 10: step 1 in an inner range of 0 to 2 adds half of a
    // tenth, giving 35%.
    l.position = std::min(kProgressUnits, (value - l.low) * kProgressUnits / ((l.high - l.low) * l.span) + l.offset);
    // Drawn when it moves back or far enough, and when it reaches the end.
    if (l.position < lastDrawn_ || l.position > lastDrawn_ + 200 || (l.position >= kProgressUnits && lastDrawn_ < kProgressUnits)) {
        view_.SetBar(static_cast<int>(l.position));
        // Changes only on drawing, so small steps add up: with steps of 150 units the first is
        // skipped and the second, at 300, is drawn.
        lastDrawn_ = l.position;
        // Whole percents of the exact position (truncating it first would show 34% at 35%).
        const int percent = static_cast<int>(std::floor(l.position * 100 / kProgressUnits + 1e-9));
        if (percent != lastPercent_) {
            view_.SetPercent(percent);
            lastPercent_ = percent;
        }
    }
    const double p = l.position;
    // The forecast is renewed after each further half percent of the bar, not at each step.
    if ((p - timePosition_) * 200 >= kProgressUnits) {
        timePosition_ = p;
        lastTime_ = clock_();
        const double elapsed = static_cast<double>(lastTime_ - start_);
        // Assumes a steady pace: a quarter done after 30 seconds gives (4 - 1) * 30 + 1 = 91
        // seconds. Nothing is forecast in the first 10 seconds, and p > 0 guards the division.
        if (elapsed > 10 && p > 0) view_.SetTimeText(RemainingText(static_cast<long>((kProgressUnits / p - 1) * elapsed + 1)));
    }
}

void ProgressLevels::Message(const char* text) {
    if (depth_ >= 0) view_.SetMessage(text ? text : "");
}

void ProgressLevels::CloseBox() {
    view_.Close();
    boxOpen_ = false;
    rangeSet_ = false;
    // A click left over from this box must not cancel the next operation.
    cancelRequested.store(false);
}

// Closes the box at the outermost level, and also at depth -1 when EndLevel had left it open. An
// inner end only drops one level; the outer position waits for its own next step.
void ProgressLevels::End() {
    if (depth_ <= 0 && boxOpen_) CloseBox();
    if (depth_ >= 0) --depth_;
}

// Unlike End, keeps the box up after the outermost level and hides just the bar, so the next Begin
// can reuse it with a new title.
void ProgressLevels::EndLevel() {
    if (depth_ < 0) return;
    if (--depth_ < 0 && rangeSet_) {
        view_.ShowBar(false);
        rangeSet_ = false;
    }
}

// Drops all levels at once, whatever the depth, for callers that cannot match each Begin with an
// end.
void ProgressLevels::Reset() {
    if (boxOpen_) CloseBox();
    depth_ = -1;
}

void InstallProgressCallbacks() {
    UICallbackTable& t = UICallbacks();
    t.ProgressBegin = BoxBegin;
    t.ProgressRange = BoxRange;
    t.ProgressStep = BoxStep;
    t.ProgressMessage = BoxMessage;
    t.ProgressEnd = BoxEnd;
    t.ProgressEndLevel = BoxEndLevel;
    t.ProgressReset = BoxReset;
}

// On another thread, or while an error is being raised, the request stays pending for a later
// poll. It is cleared before raising, so one click raises one error.
void PollProgressCancel() {
    if (!cancelRequested.load() || !Hooks().isInterpreterThread() || InRaiseError()) return;
    cancelRequested.store(false);
    RaiseErrorHere(Msg::InstructionSkippedAtUserRequest);
}

// Null while no box is up. Reads the pointer without a GUI call, so it belongs on the GUI thread.
QWidget* ProgressBoxWindow() {
    return Box().Window();
}
