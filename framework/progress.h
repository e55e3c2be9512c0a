// Progress of long computations: nested levels mapped onto one bar, and the progress box
// that shows it with a percentage, a forecast of the remaining time and a Cancel button.
//
// The levels nest: an inner level fills exactly one unit of the level around it, so that a
// loop of loops advances one bar smoothly. Three levels are kept and drawn; deeper ones are
// only counted. The bar has 32767 units; it is redrawn only when it moves backwards or by
// more than 200 units, the percentage only when the whole percent changes, the time text
// only when the bar advanced by half a percent, so that reporting from inner loops costs
// little.
//
// The levels are kept on the thread that reports (the interpreter thread); the box lives
// on the GUI thread. Cancel only sets a flag there: the next progress call or break poll
// on the reporting thread raises error 1506.
#pragma once
#include <ctime>
#include <functional>
#include <string>

// What the box shows; the levels drive it. The box's implementation reaches the GUI
// thread itself.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void Open(const std::string& title) = 0;
    virtual void Close() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    // Shows or hides the bar and the percentage.
    virtual void ShowBar(bool on) = 0;
    virtual void SetBar(int position) = 0;
    virtual void SetPercent(int percent) = 0;
    virtual void SetTimeText(const std::string& text) = 0;
};

inline constexpr double kProgressUnits = 32767;

class ProgressLevels {
public:
    // clock: seconds of the calendar clock (time() by default).
    explicit ProgressLevels(ProgressView& view, std::function<std::time_t()> clock = nullptr);

    void Begin(const char* title);
    void Range(double low, double high);
    void Step(double value);
    void Message(const char* text);
    void End();
    void EndLevel();
    void Reset();

    int Depth() const { return depth_; }
    bool BoxOpen() const { return boxOpen_; }
    // The bar position of the innermost kept level's last value.
    double Position() const { return depth_ >= 0 && depth_ <= 2 ? levels_[depth_].position : 0; }
    double Low() const { return depth_ >= 0 && depth_ <= 2 ? levels_[depth_].low : 0; }
    double High() const { return depth_ >= 0 && depth_ <= 2 ? levels_[depth_].high : 0; }

    // "Time remaining: ..." for a forecast of seconds.
    static std::string RemainingText(long seconds);

private:
    struct Level {
        double low = 0, high = 1, current = 0, offset = 0, span = 1, position = 0;
    };
    void RestartForecast();
    void CloseBox();
    ProgressView& view_;
    std::function<std::time_t()> clock_;
    Level levels_[3];
    int depth_ = -1;
    bool boxOpen_ = false;
    bool rangeSet_ = false;
    double lastDrawn_ = 0;
    int lastPercent_ = -1;
    double timePosition_ = 0;
    std::time_t start_ = 0;
    std::time_t lastTime_ = 0;
};

// Fills the progress entries of the user-interface callback table with the progress box.
void InstallProgressCallbacks();
// Raises error 1506 when Cancel was pressed in the progress box since the last look
// (on the interpreter thread; elsewhere the request waits for it).
void PollProgressCancel();
// The box on the screen (for the tests): null when none is open.
class QWidget;
QWidget* ProgressBoxWindow();
