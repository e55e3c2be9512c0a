// The PostScript device: writes the first graph of a picture as an encapsulated PostScript
// file (EPSF-3.0, one page). The fragments call procedures of the prolog "prolog.pst",
// copied at the start, and the file ends with the trailer "postlog.pst"; both are shipped
// files, looked for only where the program's own data lives.
//
// The picture is played twice: a silent pass measures the bounding box, the second writes.
// Texts are written as PostScript strings with every delimiter and control byte escaped,
// and font names keep only letters, digits and "-", so nothing in a graph's texts can
// become PostScript code.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>

#include "graphics/player.h"

// The shipped files copied at the start and the end (tests name missing ones).
extern const char* PostScriptPrologName;
extern const char* PostScriptTrailerName;
// The clock the creation date is taken from (tests set a fixed one).
extern std::time_t (*GraphClock)();
// The creation date as written: the first 19 characters of the asctime form with a
// 12-hour clock (12 for noon and midnight), then "AM" or "PM".
std::string PostScriptCreationDate(const std::tm& local);

class PostScriptFile : public GraphPlayer {
public:
    PostScriptFile(std::FILE* out, bool portrait);

    int BeginDocument(int flags) override;
    int EndDocument() override;
    int BeginPage() override;
    int EndPage() override;
    void MoveTo(GPoint p) override;
    void LineTo(GPoint p) override;
    void DrawDot(GPoint p) override;
    void DrawRectangle(GPoint a, GPoint b, int outline) override;
    void FillPolygon(const GPoint* four) override;
    void SetTextDirection(int code) override;
    void DrawText(const char* text, int h, int v, int background, GPoint p) override;
    void SetLineWidth(int thick) override;
    void DrawSymbol(GPoint p) override;
    void SetSymbolSize(double size) override;
    void SelectLineStyle(int style, int colour, int kind) override;
    void SelectFillStyle(int style, int colour) override;
    void SelectAreaStyle(int style, int colour, int shade, int shades) override;
    void SelectSymbol(int style, int colour, int fillTable) override;
    void SelectPen(int pen) override;
    void StrokePath() override;
    void SetFontSize(int points) override;
    void SetFontStyle(int bold, int italic) override;
    void SetFontName(const char* name) override;
    void DrawBox(GPoint a, GPoint b, int outline) override;

    int pass = 1;

private:
    void Write(const char* text);
    void Writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Point(GPoint p, const char* word);
    void NoteTransform();
    void LinePoint(GPoint p);
    void StrokeOpen();
    bool CopyShippedFile(const char* name);
    std::string ColourText(std::int64_t rgb, bool colour, int grey);
    void BoundingBoxLines();

    std::FILE* out_;
    bool portrait_;
    int linesSinceStroke_ = 0;
    bool openPath_ = false;
    // The x (device units) of the last "L", which "V" segments reuse.
    std::int32_t vx_ = 0;
    bool vxKnown_ = false;
    bool colourSet_ = false;
    std::string fontName_;
    double fontScale_ = 10;
    bool fontChanged_ = true;
    int styleCode_ = 0;
    std::string fillText_ = "0 setgray fill";
    int direction_ = 0;
    double symbolScale_ = 0.5;
    double scale_;
    int minX_ = 3600, minY_ = 2400, maxX_ = 0, maxY_ = 0;
    bool failed_ = false;
};

// Plays the picture onto the open file: the measuring pass, then the writing pass. False
// when the prolog or trailer could not be copied (the alert has been shown).
bool PlayToPostScript(VKGPicture& picture, std::FILE* out, bool portrait, int flags);

// A font name as it may appear in the file: blanks become "-", and only letters, digits
// and "-" are kept (at most 40 characters); an empty result is "Helvetica".
std::string PostScriptFontName(const char* face);
