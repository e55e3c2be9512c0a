// The file devices: PostScript, HP-GL and PIC, and the output file service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "graphics/dev_plotter.h"
#include "graphics/dev_postscript.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "tests/graphics/sample_picture.h"

namespace {
// Global because CollectAlert gets only the text; tests that read it hold an AlertCapture, which
// empties it first.
std::vector<std::string> gAlerts;
void CollectAlert(const char* text) { gAlerts.emplace_back(text); }

// While one of these lives, alerts are collected instead of going to the default handler. The
// destructor puts the default back even when an ASSERT leaves the test early.
struct AlertCapture {
    AlertCapture() {
        gAlerts.clear();
        GraphAlert = CollectAlert;
    }
    ~AlertCapture() { GraphAlert = DefaultGraphAlert; }
};

// Takes the size from the current position, so it must be called right after the writing, with the
// position still at the end. C also requires a repositioning such as this rewind between writing
// and reading one stream.
std::string Contents(std::FILE* f) {
    std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    return s;
}

std::string ToPostScript(GraphRecorder& r, bool portrait) {
    PictureMem picture(r);
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(PlayToPostScript(picture, f, portrait, 0));
    const std::string s = Contents(f);
    std::fclose(f);
    return s;
}

std::string SamplePostScript(bool portrait) {
    auto r = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*r);
    return ToPostScript(*r, portrait);
}

// mkdir -p accepts a folder that exists already, so each test can call this first. An empty name
// gives the folder itself with its closing slash.
std::string Scratch(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "vosk_graphics/";
    std::system(("mkdir -p " + dir).c_str());
    return dir + name;
}
}  // namespace

TEST(PostScriptDevice, WritesOneEncapsulatedPageWithItsBoundingBox) {
    const std::string eps = SamplePostScript(true);
    // rfind with position 0 can match only at the start, so this checks the very first line.
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 "), std::string::npos);
    EXPECT_NE(eps.find("/ROTATE 0 def"), std::string::npos);
    EXPECT_NE(eps.find("%%BeginProlog"), std::string::npos);
    EXPECT_NE(eps.find("%%Trailer"), std::string::npos);
    EXPECT_EQ(eps.find("%%Page: ? 2"), std::string::npos);
    EXPECT_NE(eps.find("%%Page: ? 1\nsave\nnewpath\n"), std::string::npos);
    EXPECT_NE(eps.find("showpage\nrestore\n"), std::string::npos);
    // Landscape leaves the turn to the prolog and swaps the box's sides.
    const std::string landscape = SamplePostScript(false);
    EXPECT_EQ(landscape.find("/ROTATE 0 def"), std::string::npos);
    int w = 0, h = 0, lw = 0, lh = 0;
    // The doubled percent signs stand for literal ones. A failed scan leaves zeros, which the
    // comparisons below don't accept. The graph is 6 by 4, wider than tall until landscape turns
    // it.
    std::sscanf(eps.c_str() + eps.find("%%BoundingBox:"), "%%%%BoundingBox: 0 0 %d %d", &w, &h);
    std::sscanf(landscape.c_str() + landscape.find("%%BoundingBox:"), "%%%%BoundingBox: 0 0 %d %d", &lw, &lh);
    EXPECT_GT(w, h);
    EXPECT_GT(lh, lw);
}

// A path's segments: "x y L" where x changes, "y V" at the x of the last L, coordinates
// without the zeros that end them; the prolog defines both.
TEST(PostScriptDevice, SegmentsAtTheSameXGiveOnlyTheirY) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitByte(kOpMoveTo);
    r->EmitPoint(0, 0);
    // x goes 0, 0.5, 0.5, 0.5, 1, 1, so segments one and four change it and need L; the other
    // three get V.
    for (GPoint p : {GPoint{0.5, 0.0}, GPoint{0.5, 1.0}, GPoint{0.5, 0.25}, GPoint{1.0, 0.25}, GPoint{1.0, 0.5}}) {
        r->EmitByte(kOpLineTo);
        r->EmitPoint(p.x, p.y);
    }
    r->EmitGraphEnd();
    const std::string eps = ToPostScript(*r, true);
    EXPECT_NE(eps.find("/L {"), std::string::npos);
    EXPECT_NE(eps.find("/V {"), std::string::npos);
    const std::size_t page = eps.find("%%Page:");
    ASSERT_NE(page, std::string::npos);
    std::vector<std::string> segments;
    // Starts at the page, since the prolog before it defines L and V and its lines must not be
    // counted as segments.
    std::istringstream lines(eps.substr(page));
    for (std::string line; std::getline(lines, line);) {
        const auto last = line.rfind(' ');
        if (last != std::string::npos && (line.substr(last) == " L" || line.substr(last) == " V")) segments.push_back(line);
        EXPECT_EQ(line.find("lineto"), std::string::npos) << line;
    }
    ASSERT_EQ(segments.size(), 5u) << eps;
    const bool withX[5] = {true, false, false, true, false};
    double xs[5] = {}, ys[5] = {};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(segments[k]);
        ASSERT_EQ(segments[k].back() == 'L', withX[k]);
        std::istringstream numbers(segments[k]);
        std::vector<std::string> words;
        for (std::string w; numbers >> w;) words.push_back(w);
        // The operator counts as a word: x, y, L or y, V. The y is therefore next to last in both
        // forms.
        ASSERT_EQ(words.size(), withX[k] ? 3u : 2u);
        // Only numbers with a decimal point are tested, since the zero at the end of 100 is part
        // of the value.
        for (size_t w = 0; w + 1 < words.size(); ++w)
            EXPECT_FALSE(words[w].find('.') != std::string::npos && words[w].back() == '0') << "a trailing zero";
        if (withX[k]) xs[k] = std::stod(words[0]);
        ys[k] = std::stod(words[words.size() - 2]);
    }
    EXPECT_LT(xs[0], xs[3]);
    EXPECT_LT(ys[0], ys[1]);
    EXPECT_LT(ys[2], ys[1]);
    EXPECT_EQ(ys[3], ys[2]);
}

TEST(PostScriptDevice, TextsAndFontNamesCannotBecomeCode) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitByte(kOpHeader);
    r->EmitShort(MakeFontStyle(12, false, false, 0));  // a font record naming its face directly
    r->EmitText("Evil) /x {quit} def (");
    r->EmitText("a (b) \\c % d\x01");
    r->EmitGraphEnd();
    const std::string eps = ToPostScript(*r, true);
    // In a PostScript string, parentheses and the backslash have a meaning and get a backslash;
    // the byte 1 is written in octal. A percent sign starts no comment inside a string and stays
    // as it is.
    EXPECT_NE(eps.find("(a \\(b\\) \\\\c % d\\001) "), std::string::npos) << eps;
    EXPECT_EQ(eps.find("{quit}"), std::string::npos);
    // Each run of characters that the name can't keep shrinks to one dash: ") /" becomes "-", and
    // so does " {". With nothing left, as in the last case, the name falls back to Helvetica.
    EXPECT_NE(eps.find("/Evil-x-quit-def- findfont"), std::string::npos) << eps.substr(eps.find("findfont") - 40, 60);
    EXPECT_EQ(PostScriptFontName("Times New Roman"), "Times-New-Roman");
    EXPECT_EQ(PostScriptFontName("(){}[]/%"), "Helvetica");
}

TEST(PostScriptDevice, LineStylesColoursAndTheTextColourReset) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitByte(kOpLine);  // the default line: style 0, grey 0
    r->EmitPoint(0, 0);
    r->EmitPoint(1, 1);
    r->EmitByte(kOpText);
    r->EmitShort(1);
    r->EmitShort(1);
    r->EmitPoint(0.5, 0.5);
    r->EmitText("after black");
    r->EmitByte(kOpVerticalAxis);  // grid lines: style -1
    r->EmitFont(MakeFontStyle(10, false, false, 0));
    for (int v : {2, 1, 3}) r->EmitShort(v);
    for (const char* t : {"0", "2", "0", "1", "2"}) r->EmitText(t);
    r->EmitShort(-1);
    r->EmitGraphEnd();
    const std::string eps = ToPostScript(*r, true);
    EXPECT_NE(eps.find("THIN LINESOLID 0.0000 setgray\n"), std::string::npos) << eps;
    EXPECT_EQ(eps.find("0 0 0 setrgbcolor 0 setgray"), std::string::npos);  // black needs no reset
    EXPECT_NE(eps.find("THIN ["), std::string::npos);
    const std::size_t grid = eps.find("THIN [");
    EXPECT_NE(eps.find("] 0 setdash 0.0000 setgray", grid), std::string::npos);

    // A coloured line before a text: the text gets the reset to black.
    auto c = CreateGraphRecorder(0, 0);
    // A series block recorded by hand: count 1, entries 1 to 2, style code, colour and option, the
    // base, then style number 4 with pairs of entry and position, closed by the int -1.
    c->EmitByte(kOpSeriesBlock);
    for (int v : {1}) c->EmitShort(v);
    c->EmitInt(1);
    c->EmitInt(2);
    for (int v : {1, 1, 0}) c->EmitShort(v);
    c->EmitScaled(-1);
    c->EmitShort(4);
    c->EmitInt(1);
    c->EmitCoord(0.2);
    c->EmitInt(2);
    c->EmitCoord(0.8);
    c->EmitInt(-1);
    c->EmitByte(kOpText);
    c->EmitShort(1);
    c->EmitShort(1);
    c->EmitPoint(0.5, 0.5);
    c->EmitText("black text");
    c->EmitGraphEnd();
    const std::string coloured = ToPostScript(*c, true);
    EXPECT_NE(coloured.find("1.0000 0.0000 0.0000 setrgbcolor"), std::string::npos);
    EXPECT_NE(coloured.find("0 0 0 setrgbcolor 0 setgray\n(black text)"), std::string::npos);
}

TEST(PostScriptDevice, CreationDateUsesATwelveHourClock) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    // Hours 0 and 12 both show as 12 and only AM or PM tells them apart; 15 becomes 03.
    const Case cases[] = {
        {15, 7, "Sun Dec 27 03:07:00 PM"},
        {12, 30, "Sun Dec 27 12:30:00 PM"},
        {0, 30, "Sun Dec 27 12:30:00 AM"},
        {9, 5, "Sun Dec 27 09:05:00 AM"},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 27, t.tm_wday = 0;
        t.tm_hour = c.hour, t.tm_min = c.minute;
        EXPECT_EQ(PostScriptCreationDate(t), c.expected);
    }
    std::tm single{};
    // The day is padded with a blank, the hour with a zero. The weekday is taken from tm_wday as
    // given, not worked out from the other fields.
    single.tm_mon = 0, single.tm_mday = 7, single.tm_wday = 1, single.tm_hour = 13;
    EXPECT_EQ(PostScriptCreationDate(single), "Mon Jan  7 01:00:00 PM");
}

TEST(PostScriptDevice, AMissingPrologStopsBeforeAnyPage) {
    AlertCapture alerts;
    PostScriptPrologName = "no-such-prolog.pst";
    auto r = CreateGraphRecorder(0, 0);
    ComposeSampleGraph(*r);
    PictureMem picture(*r);
    std::FILE* f = std::tmpfile();
    EXPECT_FALSE(PlayToPostScript(picture, f, true, 0));
    // The prolog's name is a global; it is set back before the first check that can leave the
    // test, or later tests would find no prolog.
    PostScriptPrologName = "prolog.pst";
    EXPECT_EQ(Contents(f).find("%%Page"), std::string::npos);
    std::fclose(f);
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts[0], "Can't find PostScript file no-such-prolog.pst\nShould be in same folder as executable");
}

TEST(PostScriptDevice, OnlyTheFirstGraphOfAPictureIsWritten) {
    AlertCapture alerts;
    auto first = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*first, "First graph");
    auto second = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*second, "Second graph");
    for (std::int64_t i = 0; i < second->Size(); ++i) first->EmitByte(second->Code()[i]);
    const std::string eps = ToPostScript(*first, true);
    EXPECT_NE(eps.find("(First graph)"), std::string::npos);
    EXPECT_EQ(eps.find("(Second graph)"), std::string::npos);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Exporting First Graph Only"});
}

// Ghostscript renders the sample in both orientations (skipped where it is not installed).
TEST(PostScriptDevice, GhostscriptAcceptsTheFile) {
    if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    for (bool portrait : {true, false}) {
        const std::string eps = Scratch(portrait ? "sample_portrait.eps" : "sample_landscape.eps");
        const std::string png = eps.substr(0, eps.size() - 3) + "png";
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before gs opens it.
        std::ofstream(eps) << SamplePostScript(portrait);
        // An image left by an earlier run would let the FileExists check below pass without gs
        // writing anything.
        std::remove(png.c_str());
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r100 -sOutputFile=" + png +
                                    " " + eps + " > " + png + ".log 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream log(png + ".log");
        std::stringstream messages;
        messages << log.rdbuf();
        // -q silences the start-up text, so anything in the log is a complaint about the file,
        // even when gs exits with 0.
        EXPECT_EQ(messages.str(), "") << eps;
        EXPECT_TRUE(FileExists(png.c_str())) << png;
    }
}

namespace {
// Runs one drawing on a bare device and returns what it wrote. The inner scope ends the device
// before the file is read, so the text is complete. draw is a plain function pointer, so the
// lambdas passed here can't capture.
std::string PlotterOutput(bool labelOrigins, void (*draw)(HPGL&)) {
    std::FILE* f = std::tmpfile();
    {
        HPGL device(f, labelOrigins);
        // GraphXf is global, so a picture played earlier could leave its page fit in it; the exact
        // coordinates below need the identity.
        GraphXf.fit = kGraphIdentity;  // no picture: no page fit
        device.BeginPage();
        draw(device);
    }
    const std::string s = Contents(f);
    std::fclose(f);
    return s;
}
}  // namespace

TEST(PlotterDevice, LabelPlacement) {
    struct Case {
        bool origins;
        int h, v;
        const char* placement;
    };
    // Horizontal 1, 2, 3 are centre, right, left; vertical 1, 2, 3 are centre, top, bottom. With
    // label origins the plotter does the placing: LO 1 to 3 are left, 4 to 6 centre, 7 to 9 right,
    // each from bottom to top, so right and top is 9. Otherwise CP first moves the pen by
    // character cells: back 4.7 for five letters that end at the point, 2.3 to centre them.
    const Case cases[] = {
        {false, 1, 3, "CP-2.3, 0.0;"}, {false, 3, 1, "CP-0.0,-0.2;"}, {false, 2, 2, "CP-4.7,-0.5;"},
        {true, 2, 2, "LO9"},           {true, 3, 3, "LO1"},           {true, 1, 1, "LO5"},
    };
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        {
            HPGL device(f, c.origins);
            GraphXf.fit = kGraphIdentity;
            device.BeginPage();
            device.DrawText("Hello", c.h, c.v, 2, {0.5, 0.5});
        }
        const std::string s = Contents(f);
        std::fclose(f);
        EXPECT_NE(s.find(std::string(c.placement) + "LBHello\003;"), std::string::npos) << s;
    }
}

TEST(PlotterDevice, RectanglesPensAndLabelsThatCannotEndEarly) {
    // RA shades the box and EA, added when the last argument is 1, draws its edge. A plotter unit
    // is 0.025 mm, so 10364 is 25.91 cm, the page width the character sizes below are reckoned
    // with.
    const std::string unfilled = PlotterOutput(false, [](HPGL& d) { d.DrawRectangle({0, 0}, {1, 1}, 0); });
    EXPECT_EQ(unfilled, "INSP1;PU0,0RA10364,7961");
    const std::string outlined = PlotterOutput(false, [](HPGL& d) { d.DrawRectangle({0, 0}, {1, 1}, 1); });
    EXPECT_EQ(outlined, "INSP1;PU0,0RA10364,7961EA10364,7961");
    const std::string pens = PlotterOutput(false, [](HPGL& d) {
        // Numbers above six wrap round the pens: 8 gives SP2 and 7 gives SP1. Pen 0 is passed on
        // as it is, which puts the pen away.
        d.SelectLineStyle(8, 1, 0);
        d.SelectFillStyle(3, 1);
        d.SelectPen(0);
        d.SelectPen(7);
    });
    EXPECT_EQ(pens, "INSP1;SP2SP3FT1;SP0SP1");
    // The byte 3 ends an HP-GL label, so one inside the text would turn the rest into commands; it
    // is dropped, as is the newline. A semicolon is ordinary text within a label and stays.
    const std::string label = PlotterOutput(true, [](HPGL& d) { d.DrawText("a\003;b\nc", 3, 3, 2, {0, 0}); });
    EXPECT_NE(label.find("LBa;bc\003;"), std::string::npos) << label;
}

// The labels get a character size from the font size (hp2xx draws them huge without
// one), and the shading behind the series (fill style 0) is hatched, not filled solid in a
// pen the series also use.
TEST(PlotterDevice, CharacterSizesAndHatchedShading) {
    auto size = [](int points) {
        // Static because the lambda given to PlotterOutput must not capture; it can still read a
        // static, which is assigned again on each call.
        static int p;
        p = points;
        const std::string s = PlotterOutput(false, [](HPGL& d) { d.SetFontSize(p); });
        double w = 0, h = 0;
        EXPECT_EQ(std::sscanf(s.c_str(), "INSP1;SI%lf,%lf;", &w, &h), 2) << s;
        return std::pair{w, h};
    };
    const auto [w10, h10] = size(10);
    const auto [w20, h20] = size(20);
    // A 10-point em is 0.353 cm, a little less on the page fitted to the plotter's 25.9 cm:
    // capitals of about 2 mm.
    EXPECT_NEAR(h10, 0.6 * 0.3528 * 25.9125 / 26.67, 0.005);
    EXPECT_NEAR(w10 / h10, 0.7, 0.01);
    EXPECT_NEAR(h20, 2 * h10, 0.002);
    EXPECT_NEAR(w20, 2 * w10, 0.002);
    // FT3 is parallel lines, here 100 plotter units or 2.5 mm apart at 45 degrees; FT1 is solid.
    EXPECT_EQ(PlotterOutput(false, [](HPGL& d) { d.SelectFillStyle(0, 0); }), "INSP1;SP1FT3,100,45;");
    EXPECT_EQ(PlotterOutput(false, [](HPGL& d) { d.SelectFillStyle(2, 1); }), "INSP1;SP2FT1;");
}

TEST(PlotterDevice, OnlyTheFirstGraphIsWrittenAndHp2xxReadsIt) {
    AlertCapture alerts;
    auto first = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*first);
    auto second = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*second);
    for (std::int64_t i = 0; i < second->Size(); ++i) first->EmitByte(second->Code()[i]);
    PictureMem picture(*first);
    const std::string path = Scratch("sample.hpgl");
    std::FILE* f = std::fopen(path.c_str(), "w+");
    PlayToPlotter(picture, f, false);
    const std::string s = Contents(f);
    std::fclose(f);
    // The first and the last match are the same place, so the opening was written once, for one
    // page.
    EXPECT_EQ(s.find("INSP1;"), s.rfind("INSP1;"));
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Exporting First Graph Only"});
    EXPECT_NE(s.find("PM2FP"), std::string::npos);  // the fan
    EXPECT_EQ(s.substr(s.size() - 3), "SP0");
    if (std::system("command -v hp2xx > /dev/null 2>&1") != 0) GTEST_SKIP() << "hp2xx is not installed";
    const std::string png = path + ".png";
    EXPECT_EQ(std::system(("hp2xx -q -m png -f " + png + " " + path + " > /dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(FileExists(png.c_str()));
}

namespace {
// Drops the 17 header bytes, which have a test of their own, and returns the records. The unsigned
// cast keeps bytes such as 0xA0 from turning negative where char is signed.
std::vector<int> PicBytes(void (*draw)(PicFile&)) {
    std::FILE* f = std::tmpfile();
    {
        PicFile device(f);
        GraphXf.fit = kGraphIdentity;
        device.BeginPage();
        draw(device);
    }
    const std::string s = Contents(f);
    std::fclose(f);
    std::vector<int> bytes;
    for (std::size_t i = 17; i < s.size(); ++i) bytes.push_back(static_cast<unsigned char>(s[i]));
    return bytes;
}
}  // namespace

TEST(PicDevice, RecordBytes) {
    struct Case {
        const char* name;
        void (*draw)(PicFile&);
        std::vector<int> bytes;
    };
    // Coordinates are two bytes each, high byte first: the far corner is 0x0C7F, 0x0906, or 3199
    // by 2310. Pens go into the low four bits of 0xB0 counted from 0, so 3 gives 0xB2 and 17 comes
    // round to 0xB0. The text's byte 0x17 holds direction and alignment together. The rectangle is
    // written as a polygon whose 3 is one less than its four corners.
    const Case cases[] = {
        {"move to the origin", [](PicFile& d) { d.MoveTo({0, 0}); }, {0xA0, 0, 0, 0, 0}},
        {"line to the far corner", [](PicFile& d) { d.LineTo({1, 1}); }, {0xA2, 0x0C, 0x7F, 0x09, 0x06}},
        {"pen 17 wraps to the first colour", [](PicFile& d) { d.SelectPen(17); }, {0xB0}},
        {"style 3 selects its pen", [](PicFile& d) { d.SelectLineStyle(3, 1, 0); }, {0xB2}},
        {"italic font", [](PicFile& d) { d.SetFontStyle(0, 1); }, {0xA7, 1}},
        {"left, bottom, reading upwards",
         [](PicFile& d) {
             d.SetTextDirection(12);
             d.DrawText("A", 3, 3, 2, {0, 0});
         },
         {0xB0, 0xA0, 0, 0, 0, 0, 0xA8, 0x17, 'A', 0}},
        {"outlined rectangle",
         [](PicFile& d) { d.DrawRectangle({0, 0}, {1, 1}, 1); },
         {0xD0, 3, 0, 0, 0, 0, 0, 0, 0x09, 0x06, 0x0C, 0x7F, 0x09, 0x06, 0x0C, 0x7F, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PicBytes(c.draw), c.bytes) << c.name;
}

TEST(PicDevice, FileHasTheHeaderAndTheEndByte) {
    auto r = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*r);
    PictureMem picture(*r);
    std::FILE* f = std::tmpfile();
    PlayToPicFile(picture, f);
    const std::string s = Contents(f);
    std::fclose(f);
    // Built from a list of bytes, since a plain literal would end at the first zero. The last four
    // bytes are the far corner again, 3199 and 2310.
    const std::string header = {1, 0, 0, 0, 1, 0, 8, 0, 0x44, 0, 0, 0, 0, 0x0C, 0x7F, 0x09, 0x06};
    ASSERT_GT(s.size(), 18u);
    EXPECT_EQ(s.substr(0, 17), header);
    EXPECT_EQ(static_cast<unsigned char>(s.back()), 0x60);
    EXPECT_NE(s.find("Note (a) \\ 50% ; end of label"), std::string::npos);
}

TEST(OutputFile, ResolvesNamesAndReportsWhyAFileCannotBeOpened) {
    AlertCapture alerts;
    const std::string folder = Scratch("");
    std::remove((folder + "out.eps").c_str());
    std::FILE* f = nullptr;
    // A plain name goes into the folder, with a separator added.
    std::string bare = folder.substr(0, folder.size() - 1);
    std::string resolved;
    // Results: 3 is opened for writing, whether or not the file existed, 2 for update, 1 for
    // reading; -1 means the file to read is missing, and 0 that the folder doesn't exist or the
    // name is too long.
    EXPECT_EQ(OpenOutputFile(f, "out.eps", bare.c_str(), kFileWrite, nullptr, &resolved), 3);
    EXPECT_EQ(resolved, folder + "out.eps");
    ASSERT_NE(f, nullptr);
    // An existing file opened for writing, and for reading.
    EXPECT_EQ(OpenOutputFile(f, "out.eps", folder.c_str(), kFileWrite), 3);
    EXPECT_EQ(OpenOutputFile(f, "out.eps", folder.c_str(), 0), 1);
    EXPECT_EQ(OpenOutputFile(f, "out.eps", folder.c_str(), kFileUpdate), 2);
    // A name with a separator ignores the folder.
    resolved.clear();
    EXPECT_EQ(OpenOutputFile(f, (folder + "out.eps").c_str(), "/nowhere", 0, nullptr, &resolved), 1);
    EXPECT_EQ(resolved, folder + "out.eps");
    EXPECT_TRUE(gAlerts.empty());
    // Missing files and folders.
    EXPECT_EQ(OpenOutputFile(f, "missing.eps", folder.c_str(), 0), -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(OpenOutputFile(f, "x.eps", (folder + "no/such/folder").c_str(), kFileWrite), 0);
    // The missing file gave the first alert and the missing folder the second.
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[1], "Directory/Folder doesn't exist");
    EXPECT_EQ(OpenOutputFile(f, std::string(300, 'n').c_str(), folder.c_str(), kFileWrite), 0);
    EXPECT_EQ(gAlerts.back(), "File name is too long");
}
