// The metafile device, checked by reading its files back with a reader of the placeable
// metafile layout written here from the format's description: the headers' fields and
// checksum, the sizes, every record up to the end record, and the object table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/dev_metafile.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "tests/graphics/sample_picture.h"

namespace {

struct WmfRecord {
    int function = 0;
    std::vector<int> words;  // signed 16-bit parameters in file order
};
struct WmfFile {
    int left = 0, top = 0, right = 0, bottom = 0, inch = 0;
    int objects = 0;
    std::vector<WmfRecord> records;  // without the end record
    std::string error;               // empty when the file is sound
};

int Word(const std::string& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t Long(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(Word(b, at)) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Word(b, at + 2))) << 16);
}

constexpr int kSelect = 0x012D, kDelete = 0x01F0, kPen = 0x02FA, kBrush = 0x02FC, kFont = 0x02FB;
constexpr int kMoveTo = 0x0214, kLineTo = 0x0213, kText = 0x0521, kRectangle = 0x041B, kPolygon = 0x0324;
constexpr int kEllipse = 0x0418, kAlign = 0x012E, kBkMode = 0x0102;

WmfFile ReadMetafile(const std::string& b) {
    WmfFile f;
    auto fail = [&](const std::string& why) {
        if (f.error.empty()) f.error = why;
        return f;
    };
    if (b.size() < 22 + 18 + 6 || b.size() % 2) return fail("too short or odd");
    if (Long(b, 0) != 0x9AC6CDD7u) return fail("no placeable key");
    if (Word(b, 4) != 0) return fail("handle not 0");
    f.left = Word(b, 6), f.top = Word(b, 8), f.right = Word(b, 10), f.bottom = Word(b, 12), f.inch = Word(b, 14);
    int sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(Word(b, i));
    if (static_cast<std::uint16_t>(Word(b, 20)) != sum) return fail("checksum");
    if (Word(b, 22) != 1 || Word(b, 24) != 9 || Word(b, 26) != 0x0300) return fail("metafile header");
    if (Long(b, 28) != (b.size() - 22) / 2) return fail("size in words");
    f.objects = Word(b, 32);
    const std::uint32_t maxRecord = Long(b, 34);
    std::uint32_t largest = 0;
    std::vector<bool> live(static_cast<std::size_t>(std::max(f.objects, 0)), false);
    std::size_t at = 40;
    bool ended = false;
    while (at < b.size()) {
        if (ended) return fail("records after the end record");
        const std::uint32_t size = Long(b, at);
        if (size < 3 || at + size * 2 > b.size()) return fail("record size at " + std::to_string(at));
        largest = std::max(largest, size);
        WmfRecord r;
        r.function = static_cast<std::uint16_t>(Word(b, at + 4));
        for (std::uint32_t k = 3; k < size; ++k) r.words.push_back(Word(b, at + 2 * k));
        at += size * 2;
        if (r.function == 0) {
            ended = true;
            continue;
        }
        // Objects take the lowest free slot; selections and deletions name live ones.
        if (r.function == kPen || r.function == kBrush || r.function == kFont) {
            std::size_t slot = 0;
            while (slot < live.size() && live[slot]) ++slot;
            if (slot == live.size()) return fail("more objects than the header counts");
            live[slot] = true;
        } else if (r.function == kSelect || r.function == kDelete) {
            const int slot = r.words.empty() ? -1 : r.words[0];
            if (slot < 0 || slot >= f.objects || !live[static_cast<std::size_t>(slot)]) return fail("dead object");
            if (r.function == kDelete) live[static_cast<std::size_t>(slot)] = false;
        }
        f.records.push_back(r);
    }
    if (!ended) return fail("no end record");
    if (largest != maxRecord) return fail("largest record");
    return f;
}

std::string TextOf(const WmfRecord& r) {
    std::string s;
    for (int i = 0; i < r.words[0]; ++i) {
        const int w = r.words[1 + i / 2];
        s += static_cast<char>(i % 2 ? (w >> 8) & 0xFF : w & 0xFF);
    }
    return s;
}

std::vector<std::string> Texts(const WmfFile& f) {
    std::vector<std::string> texts;
    for (const WmfRecord& r : f.records)
        if (r.function == kText) texts.push_back(TextOf(r));
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

std::string PlaySample(int flags, const char* header = "GDP and Prices") {
    auto r = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*r, header);
    PictureMem picture(*r);
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(PlayToMetafile(picture, f, flags));
    std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    std::fclose(f);
    return s;
}

// The records one drawing adds on a prepared device with a page begun.
std::vector<WmfRecord> RecordsOf(void (*draw)(WMFPlayer&)) {
    auto hold = LockGraphState();
    WMFPlayer device;
    device.Prepare(kMetafileFrameWidth, kMetafileFrameHeight);
    GraphXf.fit = kGraphIdentity;
    device.BeginPage();
    device.UpdateLineScale();
    const std::vector<std::uint8_t> prepared = device.FileBytes();
    const std::size_t before = ReadMetafile(std::string(prepared.begin(), prepared.end())).records.size();
    draw(device);
    const std::vector<std::uint8_t> bytes = device.FileBytes();
    device.Finish();
    WmfFile f = ReadMetafile(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(f.error, "");
    return {f.records.begin() + static_cast<std::ptrdiff_t>(std::min(before, f.records.size())), f.records.end()};
}

std::vector<int> Functions(const std::vector<WmfRecord>& records) {
    std::vector<int> out;
    for (const WmfRecord& r : records) out.push_back(r.function);
    return out;
}

const WmfRecord* Find(const std::vector<WmfRecord>& records, int function, std::size_t nth = 0) {
    for (const WmfRecord& r : records)
        if (r.function == function && nth-- == 0) return &r;
    return nullptr;
}

}  // namespace

TEST(MetafileDevice, TheSampleGraphReadsBackAsAPlaceableMetafile) {
    const WmfFile f = ReadMetafile(PlaySample(0));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.right, kMetafileFrameWidth);
    EXPECT_EQ(f.bottom, kMetafileFrameHeight);
    EXPECT_EQ(f.inch, 2540);  // 0.01 mm
    // Anisotropic mapping onto the frame as the window.
    ASSERT_GE(f.records.size(), 3u);
    EXPECT_EQ(f.records[0].function, 0x0103);
    EXPECT_EQ(f.records[0].words, std::vector<int>{8});
    EXPECT_EQ(f.records[2].function, 0x020C);
    EXPECT_EQ(f.records[2].words, (std::vector<int>{kMetafileFrameHeight, kMetafileFrameWidth}));
    const std::vector<std::string> texts = Texts(f);
    for (const char* t : {"GDP and Prices", "Quarterly, 1999:1 to 2004:4", "Source: synthetic data", "2000"})
        EXPECT_TRUE(Has(texts, t)) << t;
    // Everything drawn lies on the frame.
    for (const WmfRecord& r : f.records)
        if (r.function == kMoveTo || r.function == kLineTo) {
            EXPECT_GE(r.words[1], 0);
            EXPECT_LT(r.words[1], kMetafileFrameWidth);
            EXPECT_GE(r.words[0], 0);
            EXPECT_LT(r.words[0], kMetafileFrameHeight);
        }
    // The export's play flags leave out the header block's texts and the footer.
    const std::vector<std::string> bare = Texts(ReadMetafile(PlaySample(kPlayNoHeaders | kPlayNoFooter)));
    EXPECT_FALSE(Has(bare, "GDP and Prices"));
    EXPECT_FALSE(Has(bare, "Source: synthetic data"));
    EXPECT_TRUE(Has(bare, "2000"));
}

TEST(MetafileDevice, EveryGraphOfAPictureIsDrawnAndTheSharedStateIsPutBack) {
    auto first = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*first, "First graph");
    auto second = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*second, "Second graph");
    for (std::int64_t i = 0; i < second->Size(); ++i) first->EmitByte(second->Code()[i]);
    PictureMem picture(*first);
    // What another device left: a nominal extent and a font of its own.
    const GraphTransformState before = GraphXf;
    const GraphFontDesc fontBefore = GraphFont;
    GraphXf.nominalWidth = 756;
    GraphXf.deviceWidth = 3600;
    std::snprintf(GraphFont.face, sizeof GraphFont.face, "%s", "Courier");
    GraphFont.height = -77;
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(PlayToMetafile(picture, out, 0));
    std::string bytes(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    const WmfFile f = ReadMetafile(bytes);
    EXPECT_EQ(f.error, "");
    EXPECT_TRUE(Has(Texts(f), "First graph"));
    EXPECT_TRUE(Has(Texts(f), "Second graph"));
    EXPECT_EQ(GraphXf.nominalWidth, 756);
    EXPECT_EQ(GraphXf.deviceWidth, 3600);
    EXPECT_STREQ(GraphFont.face, "Courier");
    EXPECT_EQ(GraphFont.height, -77);
    GraphXf = before;
    GraphFont = fontBefore;
}

TEST(MetafileDevice, PenWidthRule) {
    struct Case {
        double scale, width;
        int pen;
    };
    // p = scale * width * 4/3 + 0.5: 2 <= p < 3 gives 3, else p truncated and at least 1.
    const Case cases[] = {{1, 1.425, 3}, {1, 1.05, 1}, {1, 0, 1}, {1, 1.2, 3}, {1, 2, 3}, {1, 2.5, 3}, {21.0, 1, 28}, {21.0, 1.5, 42}};
    for (const Case& c : cases) EXPECT_EQ(MetafilePenWidth(c.scale, c.width), c.pen) << c.scale << " " << c.width;
}

TEST(MetafileDevice, RectanglesTextsAndPolygons) {
    // Without an outline a null pen draws, and the rectangle moves one unit right and down;
    // the line pen comes back afterwards. (0, 0) is the bottom left corner of the frame.
    const std::vector<WmfRecord> rect = RecordsOf([](WMFPlayer& d) { d.DrawRectangle({0, 0}, {0.5, 0.5}, 0); });
    ASSERT_EQ(Functions(rect), (std::vector<int>{kSelect, kRectangle, kSelect}));
    EXPECT_EQ(rect[0].words[0], 0);  // the null pen is the first object
    EXPECT_EQ(rect[1].words, (std::vector<int>{10160, 7621, 5081, 1}));
    EXPECT_NE(rect[2].words[0], 0);
    const std::vector<WmfRecord> outlined = RecordsOf([](WMFPlayer& d) { d.DrawRectangle({0.5, 0.5}, {0, 0}, 1); });
    ASSERT_EQ(Functions(outlined), std::vector<int>{kRectangle});
    EXPECT_EQ(outlined[0].words, (std::vector<int>{10159, 7620, 5080, 0}));
    // A filled quadrilateral: no outline, alternate filling.
    const std::vector<WmfRecord> quad = RecordsOf([](WMFPlayer& d) {
        const GPoint four[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        d.FillPolygon(four);
    });
    ASSERT_EQ(Functions(quad), (std::vector<int>{0x0106, kSelect, kPolygon, kSelect}));
    EXPECT_EQ(quad[0].words[0], 1);
    EXPECT_EQ(quad[2].words, (std::vector<int>{4, 0, 10159, 15239, 10159, 15239, 0, 0, 0}));

    // Texts: the font made before the first, the alignment, the background mode, and the
    // point moved against the text's up direction by the vertical code.
    struct TextCase {
        int h, v, background, direction;
        int align, mode;
        int dx, dy;  // the shift in font heights (2: half of one)
    };
    const TextCase cases[] = {
        {2, 2, 2, 0, 2, 1, 0, 0},   // right end at the point, its top there, transparent
        {3, 3, 1, 0, 0, 2, 0, -1},  // left, bottom at the point: moved up one height; opaque
        {1, 1, 2, 0, 6, 1, 0, -2},  // centred both ways: half a height
        {1, 3, 2, 12, 6, 1, -1, 0}, // reading upwards: the shift is along x
    };
    for (const TextCase& c : cases) {
        static TextCase current;
        current = c;
        const std::vector<WmfRecord> r = RecordsOf([](WMFPlayer& d) {
            d.SetFontSize(10);
            d.SetTextDirection(current.direction);
            d.DrawText("Ab", current.h, current.v, current.background, {0.5, 0.5});
        });
        const WmfRecord* font = Find(r, kFont);
        const WmfRecord* align = Find(r, kAlign);
        const WmfRecord* mode = Find(r, kBkMode);
        const WmfRecord* text = Find(r, kText);
        ASSERT_TRUE(font && align && mode && text) << c.h << c.v;
        const int height = -font->words[0];
        EXPECT_GT(height, 0);
        EXPECT_EQ(font->words[2], c.direction == 12 ? 900 : 0);
        EXPECT_EQ(align->words[0], c.align);
        EXPECT_EQ(mode->words[0], c.mode);
        EXPECT_EQ(TextOf(*text), "Ab");
        const int shiftX = c.dx == 0 ? 0 : c.dx == -2 ? -height / 2 : c.dx * height;
        const int shiftY = c.dy == 0 ? 0 : c.dy == -2 ? -height / 2 : c.dy * height;
        EXPECT_EQ(text->words[3], 7620 + shiftX) << c.h << c.v;
        EXPECT_EQ(text->words[2], 5080 + shiftY) << c.h << c.v;
    }
}

TEST(MetafileDevice, DashesAreSteppedAlongTheLine) {
    // Monochrome style 3: dashes of 4 units and gaps of 4, a unit being twice the line
    // scale (21.17 on this frame) rounded, 42: each length 4 * 42 + 1 = 169 steps, so a
    // dash covers 170 units and starts every 340.
    const std::vector<WmfRecord> r = RecordsOf([](WMFPlayer& d) {
        d.SelectLineStyle(3, 0, 0);
        d.MoveTo({0, 0.5});
        d.LineTo({1, 0.5});
    });
    std::vector<int> starts, ends;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i].function == kMoveTo) starts.push_back(r[i].words[1]);
        if (r[i].function == kLineTo) ends.push_back(r[i].words[1]);
    }
    ASSERT_GE(ends.size(), 3u);
    EXPECT_EQ(starts.size(), ends.size());
    EXPECT_EQ(std::vector<int>(starts.begin(), starts.begin() + 3), (std::vector<int>{0, 340, 680}));
    EXPECT_EQ(std::vector<int>(ends.begin(), ends.begin() + 3), (std::vector<int>{170, 510, 850}));
    EXPECT_EQ(ends.back(), 14960 + 170);  // the line ends in a gap after a whole dash
    EXPECT_EQ(ends.size(), 45u);
    // A line that ends inside a dash is drawn to its end; a move starts the dash under way
    // again from the new point instead of drawing across.
    const std::vector<WmfRecord> moved = RecordsOf([](WMFPlayer& d) {
        d.SelectLineStyle(3, 0, 0);
        d.MoveTo({0, 0.5});
        d.LineTo({0.005, 0.5});
        d.MoveTo({0.5, 0.25});
        d.LineTo({0.505, 0.25});
    });
    std::vector<std::vector<int>> segments;
    for (const WmfRecord& w : moved)
        if (w.function == kMoveTo || w.function == kLineTo) segments.push_back(w.words);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[1], (std::vector<int>{5080, 76}));
    EXPECT_EQ(segments[2], (std::vector<int>{7619, 7620}));  // y, x of the second move
    // Solid lines are plain moves and lines; the dotted style -1 is a thin black pen.
    const std::vector<WmfRecord> grid = RecordsOf([](WMFPlayer& d) { d.SelectLineStyle(-1, 1, 0); });
    const WmfRecord* pen = Find(grid, kPen);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->words, (std::vector<int>{0, 1, 0, 0, 0}));
}

TEST(MetafileDevice, FillsSymbolsAndTheirColours) {
    // Fill style 11 in colour: black diagonal-cross hatching.
    const std::vector<WmfRecord> hatch = RecordsOf([](WMFPlayer& d) { d.SelectFillStyle(11, 1); });
    const WmfRecord* brush = Find(hatch, kBrush);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->words, (std::vector<int>{2, 0, 0, 5}));
    // An area shade lightens the colour towards white: blue, shade 0 of 1, is half way.
    const std::vector<WmfRecord> area = RecordsOf([](WMFPlayer& d) { d.SelectAreaStyle(2, 1, 0, 1); });
    ASSERT_NE(Find(area, kBrush), nullptr);
    EXPECT_EQ(Find(area, kBrush)->words, (std::vector<int>{0, 0x7F7F, 0x00FF, 0}));
    EXPECT_EQ(Find(area, kPen), nullptr);  // the pen stays
    // A symbol from the fill table is a filled circle, whatever the symbol table holds;
    // lines after it take its colour (fill style 4, red) until a line style is chosen.
    const std::vector<WmfRecord> dot = RecordsOf([](WMFPlayer& d) {
        d.SetSymbolSize(0.02);
        d.SelectSymbol(4, 1, 1);
        d.DrawSymbol({0.5, 0.5});
        d.MoveTo({0, 0});
        d.LineTo({1, 1});
    });
    EXPECT_NE(Find(dot, kEllipse), nullptr);
    EXPECT_EQ(Find(dot, kPolygon), nullptr);
    const WmfRecord* lastPen = nullptr;
    for (const WmfRecord& w : dot)
        if (w.function == kPen) lastPen = &w;
    ASSERT_NE(lastPen, nullptr);
    EXPECT_EQ(lastPen->words[3], 0x00FF);  // red in the low byte
    EXPECT_EQ(lastPen->words[4], 0);
    // A filled square symbol: a polygon without an outline.
    const std::vector<WmfRecord> square = RecordsOf([](WMFPlayer& d) {
        d.SetSymbolSize(0.02);
        d.SelectSymbol(10, 1, 0);  // style 10: filled, shape 1
        d.DrawSymbol({0.5, 0.5});
    });
    const WmfRecord* polygon = Find(square, kPolygon);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->words[0], 5);  // the four corners and the first again
}

// libwmf, where it is installed, draws the sample (the check made once is kept beside the
// graph-file fixture; CI skips this).
TEST(MetafileDevice, LibwmfReadsTheFile) {
    if (std::system("command -v wmf2gd > /dev/null 2>&1") != 0) GTEST_SKIP() << "libwmf is not installed";
    const std::string dir = ::testing::TempDir() + "vosk_graphics/";
    std::system(("mkdir -p " + dir).c_str());
    const std::string wmf = dir + "sample.wmf", png = dir + "sample_wmf.png";
    std::ofstream(wmf, std::ios::binary) << PlaySample(0);
    std::remove(png.c_str());
    const std::string command = "wmf2gd -t png -o " + png + " " + wmf + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(png, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}
