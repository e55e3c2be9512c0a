// The scatter, box-plot and contour instructions run as programs: the pictures they finish
// are kept and played on a tracing device, or compared with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/batch.h"
#include "graphics/graph_page.h"
#include "graphics/registration.h"
#include "graphics/styles.h"
#include "tests/common/tempfile.h"
#include "tests/graphics/trace_fixture.h"

namespace {
std::vector<std::unique_ptr<PictureMem>> finished;

void Keep(std::unique_ptr<PictureMem> picture, const std::string&) { finished.push_back(std::move(picture)); }

// Runs the program and answers the pictures it finished, in order.
std::vector<std::unique_ptr<PictureMem>> RunGraphs(const char* name, const std::string& text) {
    BatchExtraRegistrations = RegisterGraphInstructions;
    GraphFinished = Keep;
    finished.clear();
    const std::string path = testsupport::TempFilePath(std::string(name) + ".vkp");
    std::ofstream(path) << text;
    const int status = RunProgramFile(path);
    std::ifstream out(BatchOutputName(path));
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return std::move(finished);
}

std::string Played(PictureMem& picture) {
    FixedTrace device;
    device.Attach(&picture);
    device.Play(0);
    return device.Log();
}

const std::vector<std::uint8_t>& Bytes(const PictureMem& picture) { return picture.Code(); }

// The texts drawn, in order.
std::vector<std::string> Texts(const std::string& log) {
    std::vector<std::string> out;
    for (const std::string& line : LinesOf(log, "DrawText")) {
        const auto a = line.find('"'), b = line.find('"', a + 1);
        out.push_back(line.substr(a + 1, b - a - 1));
    }
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

const char* kData = R"(allocate 5
set x = t
set y = t*t
set z = 10-t
declare vector[string] names(3)
compute names(1) = "low"
compute names(2) = "middle"
compute names(3) = "high"
)";
}  // namespace

TEST(ScatterInstruction, OverlayOnItsOwnScaleWithGivenTicksAndPictures) {
    auto pictures = RunGraphs("scatter_overlay", std::string(kData) + R"(
scatter(style=symbols,overlay=lines,vticks=||0.0,10.0,25.0||,vpicture='##.#',key=upleft) 2
# x y
# x z
scatter(style=symbols,overlay=lines,ovsame,xlabels=names,key=upleft) 2
# x y
# x z
scatter(style=symbols,overlay=lines) 1
# x y
scatter(style=symbols) 1
# x y
)");
    ASSERT_EQ(pictures.size(), 4u);
    // A single pair cannot be split: the overlay is ignored.
    EXPECT_EQ(Bytes(*pictures[2]), Bytes(*pictures[3]));
    const std::vector<std::string> two = Texts(Played(*pictures[0]));
    // The main scale labels the given ticks in the picture; the overlay's own scale runs
    // over z (5 to 9) on the right; the key names both pairs.
    for (const char* t : {"0.0", "10.0", "25.0", "5.0", "9.0", "Y", "Z"}) EXPECT_TRUE(Has(two, t)) << t;
    EXPECT_FALSE(Has(two, "20.0"));
    // On a common scale there is no right-hand scale; the horizontal axis shows the labels.
    const std::vector<std::string> one = Texts(Played(*pictures[1]));
    for (const char* t : {"low", "middle", "high"}) EXPECT_TRUE(Has(one, t)) << t;
    for (const char* t : {"0", "25"}) EXPECT_TRUE(Has(one, t)) << t;
    EXPECT_FALSE(Has(one, "9.0"));
}

TEST(BoxPlotInstruction, GivenTicksAndThePictureOfTheValueLabels) {
    auto pictures = RunGraphs("gbox_ticks", std::string(kData) + R"(
gbox(vticks=||0.0,5.0,30.0||,picture='##.##',labels=names) 2
# y
# z
gbox(vticks=4,picture='##.##') 1
# y
)");
    ASSERT_EQ(pictures.size(), 2u);
    const std::vector<std::string> given = Texts(Played(*pictures[0]));
    for (const char* t : {"0.00", "5.00", "30.00", "low", "middle"}) EXPECT_TRUE(Has(given, t)) << t;
    EXPECT_FALSE(Has(given, "high"));  // two boxes take two labels
    // An interval count: at most four intervals over 1 to 25, labelled in the picture.
    const std::vector<std::string> counted = Texts(Played(*pictures[1]));
    EXPECT_TRUE(Has(counted, "0.00"));
    EXPECT_TRUE(Has(counted, "30.00"));
    EXPECT_FALSE(Has(counted, "5.00"));
}

// Under SMPL the series are drawn over the sample: each picture is the one of the same
// instruction given the sample's ends on its card.
TEST(GraphInstructions, UnderSmplTheSampleIsDrawn) {
    auto pictures = RunGraphs("graphs_smpl", std::string(kData) + R"(
smpl 2 4
graph 1
# y
scatter 1
# x y
gbox 1
# y
smpl
graph 1
# y 2 4
scatter 1
# x y 2 4
gbox 1
# y 2 4
)");
    ASSERT_EQ(pictures.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(*pictures[i]), Bytes(*pictures[i + 3])) << i;
    // The sample's ends, not the series' 1 and 5: no value of entry 5 (25) is drawn.
    EXPECT_NE(Bytes(*pictures[0]), Bytes(*RunGraphs("graph_all", std::string(kData) + "graph 1\n# y\n")[0]));
}

TEST(ContourInstruction, LevelsFromTheCountOrGivenInAnyOrder) {
    auto pictures = RunGraphs("gcontour_levels", R"(declare vector xs(3) ys(3) c1(1) c3(3) c3sorted(3)
declare rect fm(3,3)
compute xs = ||1.0,2.0,3.0||
compute ys = ||1.0,2.0,3.0||
compute fm = ||0.0,3.0,6.0|1.0,4.0,7.0|2.0,5.0,8.0||
compute c1 = ||4.0||
compute c3 = ||5.0,1.0,3.0||
compute c3sorted = ||1.0,3.0,5.0||
gcontour(x=xs,y=ys,f=fm,number=1)
gcontour(x=xs,y=ys,f=fm,contours=c1)
gcontour(x=xs,y=ys,f=fm,contours=c3)
gcontour(x=xs,y=ys,f=fm,contours=c3sorted)
gcontour(x=xs,y=ys,f=fm,number=3)
spgraph(vfields=1,hfields=2)
gcontour(x=xs,y=ys,f=fm,number=1,header='Left')
gcontour(x=xs,y=ys,f=fm,number=1,header='Right')
spgraph(done)
)");
    ASSERT_EQ(pictures.size(), 6u);
    // One level from the count over 0..8 is the level 4.
    EXPECT_EQ(Bytes(*pictures[0]), Bytes(*pictures[1]));
    // Given levels are used in ascending order.
    EXPECT_EQ(Bytes(*pictures[2]), Bytes(*pictures[3]));
    EXPECT_NE(Bytes(*pictures[2]), Bytes(*pictures[4]));  // three levels from the count: 2, 4, 6
    const std::string one = Played(*pictures[0]), three = Played(*pictures[4]);
    EXPECT_GT(LinesOf(three, "LineTo").size(), LinesOf(one, "LineTo").size());
    // Two contour graphs share one page.
    const std::vector<std::string> page = Texts(Played(*pictures[5]));
    EXPECT_TRUE(Has(page, "Left"));
    EXPECT_TRUE(Has(page, "Right"));
}

TEST(GraphInstruction, OverlayOnItsOwnScaleOrOnTheMainOne) {
    auto pictures = RunGraphs("graph_overlay", std::string(kData) + R"(
graph(overlay=line,picture='##.#',key=upleft,ovlabel='Right') 2
# y
# z
graph(overlay=bar,ovsame,picture='##.#',key=upleft) 2
# y
# z
graph(overlay=bar,ovsame,ovrange=0.5,picture='##.#') 2
# y
# z
graph(overlay=bar,ovcount=2) 2
# y
# z
graph(overlay=bar,ovcount=1) 2
# y
# z
graph(overlay=line,noovkey,key=upleft,klabels=names) 3
# y
# z
# x
graph(overlay=line) 1
# y
graph 1
# y
)");
    ASSERT_EQ(pictures.size(), 8u);
    // The overlay's own scale runs over z (5 to 9) on the right, with its title; the key names
    // both series.
    const std::vector<std::string> two = Texts(Played(*pictures[0]));
    for (const char* t : {"5.0", "9.0", "Right", "Y", "Z"}) EXPECT_TRUE(Has(two, t)) << t;
    // On a common scale there is no right-hand scale.
    const std::vector<std::string> one = Texts(Played(*pictures[1]));
    EXPECT_TRUE(Has(one, "0.0"));
    EXPECT_FALSE(Has(one, "9.0"));
    // A share of the frame below one still gives the overlay a scale of its own.
    EXPECT_TRUE(Has(Texts(Played(*pictures[2])), "8.0"));
    EXPECT_NE(Bytes(*pictures[2]), Bytes(*pictures[0]));
    // An overlay count of all the series leaves one main series.
    EXPECT_EQ(Bytes(*pictures[3]), Bytes(*pictures[4]));
    // Without overlay entries the key holds the given labels of the main series only.
    const std::vector<std::string> keyed = Texts(Played(*pictures[5]));
    for (const char* t : {"low", "middle"}) EXPECT_TRUE(Has(keyed, t)) << t;
    EXPECT_FALSE(Has(keyed, "high"));
    // One series cannot be split: the overlay is ignored.
    EXPECT_EQ(Bytes(*pictures[6]), Bytes(*pictures[7]));
}

TEST(GraphInstruction, GivenValueTicksAndHorizontalLabels) {
    auto pictures = RunGraphs("graph_ticks", std::string(kData) + R"(
declare vector[string] five(5)
compute five(1) = "a"
compute five(2) = "b"
compute five(3) = "c"
compute five(4) = "d"
compute five(5) = "e"
declare vector levels(3)
compute levels = ||10.0,%na,20.0||
graph(vticks=||0.0,10.0,25.0||,picture='##.#',xlabels=five) 1
# y
graph(vticks=4,picture='##.##') 1
# y
graph 1
# y
graph(vgrid=levels) 1
# y
)");
    ASSERT_EQ(pictures.size(), 4u);
    const std::vector<std::string> given = Texts(Played(*pictures[0]));
    for (const char* t : {"0.0", "10.0", "25.0", "a", "e"}) EXPECT_TRUE(Has(given, t)) << t;
    EXPECT_FALSE(Has(given, "20.0"));
    // An interval count of four over 1 to 25 labels in the picture's two places.
    const std::vector<std::string> counted = Texts(Played(*pictures[1]));
    EXPECT_TRUE(Has(counted, "30.00"));
    EXPECT_FALSE(Has(counted, "5.00"));
    // Reference lines across the frame at the given values; a missing value draws none.
    const std::size_t plain = LinesOf(Played(*pictures[2]), "LineTo").size();
    EXPECT_EQ(LinesOf(Played(*pictures[3]), "LineTo").size(), plain + 2);
}

TEST(GraphSettingsInstruction, StyleDefinitionsImportedFromAUnit) {
    const std::string styles = testsupport::TempFilePath("graph_styles.txt");
    // Lines that define no style are skipped; a last line without a line end still counts.
    std::ofstream(styles) << "LINE_COLOR=3,2,123456,1.5\r\n\nnot a style\nLINE_COLOR=31,1,00FF00,1\nFILL_BW=0,4,0.5";
    RunGraphs("grparm_import", "open styles " + styles + "\ngrparm(import=styles)\ngrparm(import=nosuchunit)\n");
    EXPECT_EQ(LineStyleRow(3).colourDash, 2);
    EXPECT_EQ(LineStyleRow(3).colour, 0x123456);
    EXPECT_EQ(LineStyleRow(3).colourWidth, 1.5);
    EXPECT_EQ(FillStyleRow(0).monoHatch, 4);
    EXPECT_EQ(FillStyleRow(0).grey, 0.5);
    ResetGraphStyleTables();
}

TEST(GraphInstruction, SeriesFromAnArrayDrawLikeCards) {
    auto pictures = RunGraphs("graph_series_array", std::string(kData) + R"(
declare vector[series] both(2)
set both(1) = y
set both(2) = z
declare vector[integer] marks(2)
compute marks = ||3,5||
graph(series=both,symbols=marks,key=upleft,klabels=names) 5
graph(key=upleft,klabels=names) 2
# y * * 3
# z * * 5
graph(series=both,key=upleft,klabels=names)
graph(key=upleft,klabels=names) 2
# y
# z 2 4
)");
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(Bytes(*pictures[0]), Bytes(*pictures[1]));
    // The array's series take their whole ranges, not a range of their own.
    EXPECT_NE(Bytes(*pictures[2]), Bytes(*pictures[3]));
}

TEST(GraphInstruction, LabelsAttachedToTheLinesWhereThereIsRoom) {
    auto pictures = RunGraphs("graph_attached", std::string(kData) + R"(
graph(key=attached) 2
# y
# z
graph(key=attached) 2
# y
# y
graph(key=attached,style=bar) 2
# y
# z
graph(key=below,style=bar) 2
# y
# z
)");
    ASSERT_EQ(pictures.size(), 4u);
    const std::vector<std::string> named = Texts(Played(*pictures[0]));
    EXPECT_TRUE(Has(named, "Y"));
    EXPECT_TRUE(Has(named, "Z"));
    // Lines that lie on each other leave no room for either label.
    const std::vector<std::string> same = Texts(Played(*pictures[1]));
    EXPECT_FALSE(Has(same, "Y"));
    // Bars take a key below the graph instead.
    EXPECT_EQ(Bytes(*pictures[2]), Bytes(*pictures[3]));
}

namespace {
// The first bytes of the file a graph is saved to after the settings line (the pattern's
// "*" the number 1); written tells whether there was a file.
std::string FirstSavedBytes(const std::string& settings, const std::string& pattern, std::size_t bytes, bool& written) {
    GraphAutoSave() = GraphAutoSaveSettings();
    std::string path = pattern;
    path.replace(path.find('*'), 1, "1");
    std::remove(path.c_str());
    RunGraphs("graph_saving", std::string(kData) + settings + "\ngraph 1\n# x\n");
    std::ifstream in(path, std::ios::binary);
    written = in.is_open();
    std::string start(bytes, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    if (!written) start.clear();
    std::remove(path.c_str());
    GraphAutoSave() = GraphAutoSaveSettings();
    return start;
}
}  // namespace

TEST(EnvironmentInstruction, GraphSavingSettingsReachTheAutomaticSaving) {
    struct Case {
        const char* before;  // settings before and after the pattern
        const char* after;
        const char* file;    // the file of the first graph saved
        std::string start;   // its first bytes; empty: no file
    };
    const Case cases[] = {
        {"", "gfo=wmf", "envwmf*.wmf", std::string("\xD7\xCD\xC6\x9A", 4)},
        {"", "gfo=emf", "envemf*.emf", std::string("\x01\x00\x00\x00", 4)},
        {"gfo=pic", "", "envpic*.pic", std::string("\x01\x00\x00\x00", 4)},  // the table's 208
        {"", "", "envvkg*.vkg", "VV"},                                          // no format yet: a graph file
        {"", "gfo=non", "envnon*.vkg", ""},
    };
    for (const Case& c : cases) {
        const std::string pattern = testsupport::TempFilePath(c.file);
        const std::string settings = std::string("env ") + c.before + " gsa=\"" + pattern + "\" " + c.after;
        bool written = false;
        EXPECT_EQ(FirstSavedBytes(settings, pattern, c.start.size(), written), c.start) << settings;
        EXPECT_EQ(written, !c.start.empty()) << settings;
    }
}

TEST(GsaveInstruction, EachFormatWritesItsKindOfFile) {
    struct Case {
        const char* format;
        const char* file;
        std::size_t at;      // where the file's mark stands
        std::string mark;
    };
    const Case cases[] = {
        {"wmf", "gsavewmf*.wmf", 0, std::string("\xD7\xCD\xC6\x9A", 4)},  // placeable metafile
        {"emf", "gsaveemf*.emf", 40, " EMF"},                                // enhanced metafile
        {"por", "gsavepor*.eps", 0, "%!PS-Adobe-3.0 EPSF-3.0"},
        {"vkg", "gsavevkg*.vkg", 0, "VV"},
    };
    for (const Case& c : cases) {
        const std::string pattern = testsupport::TempFilePath(c.file);
        bool written = false;
        const std::string start = FirstSavedBytes(std::string("gsave(format=") + c.format + ") \"" + pattern + "\"",
                                                  pattern, c.at + c.mark.size(), written);
        ASSERT_TRUE(written) << c.format;
        EXPECT_EQ(start.substr(c.at), c.mark) << c.format;
    }
}

// GSAVE without FORMAT takes the format the pattern's extension names; a pattern without
// a graph format's extension saves graph files, and says so.
TEST(GsaveInstruction, WithoutFormatTheExtensionChoosesTheFormat) {
    struct Case {
        const char* file;
        std::size_t at;  // where the file's mark stands
        std::string mark;
        bool warned;
    };
    const Case cases[] = {
        {"gsextwmf*.wmf", 0, std::string("\xD7\xCD\xC6\x9A", 4), false},
        {"gsextemf*.EMF", 40, " EMF", false},
        {"gsexteps*.eps", 0, "%!PS-Adobe-3.0 EPSF-3.0", false},
        {"gsextvkg*.vkg", 0, "VV", false},
        {"gsextdat*.dat", 0, "VV", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string pattern = testsupport::TempFilePath(c.file);
        bool written = false;
        const std::string start =
            FirstSavedBytes("gsave \"" + pattern + "\"", pattern, c.at + c.mark.size(), written);
        ASSERT_TRUE(written);
        EXPECT_EQ(start.substr(c.at), c.mark);
        std::ifstream out(BatchOutputName(testsupport::TempFilePath("graph_saving.vkp")));
        const std::string listing{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
        EXPECT_EQ(listing.find("has no extension of a graph format") != std::string::npos, c.warned) << listing;
    }
}

// Without a pattern of its own a program's graphs are saved as 1, 2, ... with the format's
// extension in its folder, passing over the numbers of files that are there already; a
// pattern the program gives names the files it wants, and they are replaced.
TEST(AutomaticSaving, WithoutAPatternFilesTakeTheFormatsExtensionAndNoneIsWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* settings;
        const char* existing;  // a file there before the run, or null
        bool existingKept;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {"env gfo=vkg", nullptr, false, {"1.vkg", "2.vkg"}},
        {"env gfo=por", nullptr, false, {"1.eps", "2.eps"}},
        {"env gfo=emf", "1.emf", true, {"2.emf", "3.emf"}},
        {"env gfo=vkg", "2.vkg", true, {"1.vkg", "3.vkg"}},
        {"env gsa=\"pic*.vkg\"", "pic1.vkg", false, {"pic1.vkg", "pic2.vkg"}},
        {"gsave(format=por) \"g*.eps\"", "g1.eps", false, {"g1.eps", "g2.eps"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        const fs::path folder = testsupport::TempFilePath("autosave" + std::to_string(++run));
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.existing) std::ofstream(folder / c.existing) << "earlier";
        GraphAutoSave() = GraphAutoSaveSettings();
        const std::string program = std::string(kData) + c.settings + "\ngraph 1\n# x\ngraph 1\n# x\n";
        std::ofstream(folder / "saving.vkp") << program;
        BatchExtraRegistrations = RegisterGraphInstructions;
        GraphFinished = Keep;
        EXPECT_EQ(RunProgramFile((folder / "saving.vkp").string()), 0) << c.settings;
        GraphAutoSave() = GraphAutoSaveSettings();
        std::vector<std::string> graphs;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name != "saving.vkp" && name != "saving.OUT" && (!c.existing || name != c.existing || !c.existingKept))
                graphs.push_back(name);
        }
        std::sort(graphs.begin(), graphs.end());
        EXPECT_EQ(graphs, c.saved) << c.settings;
        if (c.existing) {
            std::ifstream in(folder / c.existing, std::ios::binary);
            const std::string start(std::istreambuf_iterator<char>(in), {});
            EXPECT_EQ(start == "earlier", c.existingKept) << c.settings;
        }
    }
}

// A PLOT unit opened on a file collects every finished picture, one after the other (a
// graph file of several graphs).
TEST(PlotUnit, CollectsTheFinishedPictures) {
    const std::string path = testsupport::TempFilePath("plotted.vkg");
    std::remove(path.c_str());
    auto pictures = RunGraphs("plot_unit", std::string(kData) + "open plot \"" + path + "\"\ngraph 1\n# x\ngraph(header='Two') 1\n# x\n");
    ASSERT_EQ(pictures.size(), 2u);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string written(std::istreambuf_iterator<char>(in), {});
    std::string expected;
    for (int i = 0; i < 2; ++i) expected.append(Bytes(*pictures[i]).begin(), Bytes(*pictures[i]).end());
    EXPECT_EQ(written, expected);
    std::remove(path.c_str());
}
