// Number formats: one display format for a set of values, pictures ("###.##", "*.##")
// and their printf forms.
//
// Formats use C's meaning of "%lf": without a precision it prints six decimals. A format
// with no decimals is therefore written "%W.0lf".
#pragma once
#include <cstddef>
#include <cstdint>

// The collector of a common display format: take values in with Add, then MakeFormat.
struct NumberFormatState {
    double magnitudeBound = 1.0;  // the power of ten above every value's integer part
    double decimalScale = 1.0;    // ten to the decimals needed
    std::int32_t integerDigits = 0;
    std::int32_t decimals = 0;
    std::int32_t width = 12;  // the width limit; 999 = no limit
    std::int32_t resultWidth = 0;
    std::int32_t signSeen = 0;
    char picture[32] = "%12.0lf";

    NumberFormatState() = default;
    explicit NumberFormatState(std::int32_t widthLimit) : width(widthLimit) {}

    // Takes one value in: integer digits, decimals needed (at most 12, and within the width)
    // and sign. Missing values are ignored. Answers 1 when the state changed.
    int Add(double value);
    // Builds the format into picture and sets resultWidth: "%Wlg" (W the width limit) when
    // the integer digits (at least 1, plus 1 for a sign) leave no room for a point within the
    // width; else "%W.Dlf" with W = digits + decimals + 1 and the decimals cut to fit.
    const char* MakeFormat();
};

inline constexpr int kNoWidthLimit = 999;

// One format that shows every valid value of values (and of second, when given, with the
// same count) in the given width: "%W.0lf" for whole numbers, "%W.Dlf" with decimals, or
// "%W.Plg" when fixed notation does not fit or would show a value as zero. Missing values
// are skipped. out: at least 32 bytes. flag is taken as given by the callers (1) and has
// no other effect. Returns the width of the format.
int CommonNumberFormat(const double* values, const double* second, int flag, std::int64_t count, int width,
                       char* out);
// The shortest such format for the values: its width is what they need, at most width.
int NumberFormatForValues(const double* values, std::int64_t count, int width, char* out);
// CommonNumberFormat for up to 10 values given as arguments (more are ignored).
int CommonNumberFormatOfValues(int width, char* out, const double* values, int count);
template <class... V>
int CommonNumberFormatOf(int width, char* out, int count, V... values) {
    const double list[] = {static_cast<double>(values)..., 0.0};
    const int n = count < static_cast<int>(sizeof...(V)) ? count : static_cast<int>(sizeof...(V));
    return CommonNumberFormatOfValues(width, out, list, n);
}
template <class... V>
int NumberFormatForTable(int width, char* out, int count, V... values) {
    return CommonNumberFormatOf(width, out, count, values...);
}

// Turns a picture into a print format in place: "#" digit places, "." the point, "*" a
// free width. "###.##" -> "%6.2lf", "*.##" -> "%.2lf", "####" -> "%4.0lf", "*" -> "%lf";
// a picture that begins with the point is taken as having no point (".##" -> "%2.0lf").
// Answers false (and leaves the text) for any other character, a second point, or a part
// that mixes "*" and "#". width gets the width (0 free format, -1 free width with fixed
// decimals), decimals the decimals (-1 for the free format). capacity: the buffer's size.
bool PictureToNumberFormat(char* picture, std::size_t capacity, int* width = nullptr, int* decimals = nullptr);
template <std::size_t N>
bool PictureToNumberFormat(char (&picture)[N], int* width = nullptr, int* decimals = nullptr) {
    return PictureToNumberFormat(picture, N, width, decimals);
}

// Gives format (in and out, at least 32 bytes) the width and decimals of picture (a picture
// or a printf format), keeping format's length letter and conversion: ("%14lf", "###.###")
// -> "%7.3lf". A picture without a width takes format's integer width plus the decimals plus
// one. Answers false when the picture is not valid (format unchanged).
bool PictureToFormat(char* format, const char* picture);

// Rewrites a fixed format as a picture in place ("%8.3lf" -> "####.###", "%4.0lf" -> "###.",
// "%*.2lf" -> "*.##"). Answers false (text unchanged) for other formats. The picture is never
// longer than capacity-1.
bool CheckPictureFormat(char* format, std::size_t capacity);
template <std::size_t N>
bool CheckPictureFormat(char (&format)[N]) {
    return CheckPictureFormat(format, N);
}
// The precision of a printf format or picture: the number after the point (or its "#"
// count), -1 for a star, -2 when there is no point.
int CheckPictureFormatText(const char* picture);
