// Enhanced metafiles of graphs, read back by a reader of the format written here from the
// format's description (the header's fields, every record's size, the end record, the
// object table), and by an independent reader where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/dev_emf.h"
#include "graphics/player.h"
#include "graphics/picture.h"
#include "tests/graphics/sample_picture.h"

namespace {

// Builds the sample graph's metafile in memory and checks it at two levels. ReadEmf walks the
// bytes record by record, tracks which object indices are live, and gathers pens, brushes, font
// angles, texts and extents into an EmfFile for the tests to compare with expected values. The
// later tests write the same bytes to a scratch folder and search the SVG that external converters
// make of them, skipping when the converter is absent. Numbers are read as little-endian without a
// bounds check, so callers check lengths first. A test should look at error before the other
// fields, since a failed read returns what was gathered so far.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

struct EmfPen {
    std::uint32_t style, width, colour;
    std::vector<std::uint32_t> dashes;
};
struct EmfBrush {
    std::uint32_t style, colour, hatch;
};
struct EmfFile {
    std::string error;  // empty when the file is sound
    // Left, top, right and bottom in 0.01 mm; stays zero when a header check fails first.
    std::int32_t frame[4] = {};
    std::map<std::uint32_t, int> counts;  // records by type
    std::vector<std::string> texts;
    std::vector<EmfPen> pens;
    std::vector<EmfBrush> brushes;
    std::vector<std::int32_t> escapements;
    std::vector<std::uint32_t> mapModes;
    // Each extent record replaces the earlier one, so these hold the last pair, x before y, and
    // stay empty if no such record occurs.
    std::vector<std::int32_t> windowExt, viewportExt;
};

constexpr std::uint32_t kText = 84, kPen = 95, kBrush = 39, kFont = 82, kSelect = 37, kDelete = 40, kEof = 14;

EmfFile ReadEmf(const std::vector<std::uint8_t>& b) {
    EmfFile f;
    // Keeps the first reason and returns a copy of the result so far, so a check can report and
    // leave in one statement.
    auto fail = [&](const std::string& why) {
        if (f.error.empty()) f.error = why;
        return f;
    };
    // The length test has to come first: it short-circuits, and the header reads below reach only
    // offset 59, well inside 108 bytes.
    if (b.size() < 108 || U32(b, 0) != 1) return fail("no header record");
    // Stored low byte first, the value is the bytes 20 45 4D 46, which is " EMF".
    if (U32(b, 40) != 0x464D4520) return fail("no signature");
    if (U32(b, 48) != b.size()) return fail("size in the header");
    for (int i = 0; i < 4; ++i) f.frame[i] = I32(b, 24 + 4 * i);
    const std::uint32_t records = U32(b, 52);
    // The handle count is a 16-bit field; the mask drops the two bytes that follow it. Index 0 is
    // reserved for the metafile itself, so a count of 3 leaves indices 1 and 2 for objects.
    const std::uint32_t handles = U32(b, 56) & 0xFFFF;
    std::vector<bool> live(handles, false);
    // The walk starts at the header, which is itself a record of type 1, so n includes it just as
    // the header's own record count does.
    std::size_t at = 0;
    std::uint32_t n = 0;
    bool ended = false;
    while (at < b.size()) {
        if (ended) return fail("records after the end");
        if (at + 8 > b.size()) return fail("truncated record");
        const std::uint32_t type = U32(b, at), size = U32(b, at + 4);
        // A size below 8 could not hold the type and size fields, and a size of 0 would keep the
        // loop at the same place for ever. Records are multiples of 4 bytes long.
        if (size < 8 || size % 4 || at + size > b.size()) return fail("record size at " + std::to_string(at));
        ++n;
        ++f.counts[type];
        const std::size_t p = at + 8;
        if (type == kPen || type == kBrush || type == kFont) {
            const std::uint32_t ih = U32(b, p);
            // An index must be free when an object is created on it; creating over a live one
            // would lose the earlier object.
            if (ih == 0 || ih >= handles || live[ih]) return fail("object index " + std::to_string(ih));
            live[ih] = true;
        } else if (type == kSelect || type == kDelete) {
            const std::uint32_t ih = U32(b, p);
            // The high bit marks a stock object, which has no entry in the file's table, so it may
            // be selected without having been created.
            const bool stock = (ih & 0x80000000u) != 0;
            if (!stock && (ih >= handles || !live[ih])) return fail("dead object " + std::to_string(ih));
            if (type == kDelete && stock) return fail("deleted a stock object");
            // The index is free again from here, and a later create record may reuse it.
            if (type == kDelete) live[ih] = false;
        }
        if (type == kPen) {
            // The extended pen starts at p + 20, after the index and four bitmap offsets and
            // sizes. The brush style at p + 28 is passed over, which is why colour does not follow
            // width directly.
            EmfPen pen{U32(b, p + 20), U32(b, p + 24), U32(b, p + 32), {}};
            for (std::uint32_t i = 0; i < U32(b, p + 40); ++i) pen.dashes.push_back(U32(b, p + 44 + 4 * i));
            f.pens.push_back(pen);
        } else if (type == kBrush) {
            f.brushes.push_back({U32(b, p + 4), U32(b, p + 8), U32(b, p + 12)});
        } else if (type == kFont) {
            // Escapement comes after the index, height and width, in tenths of a degree; it is
            // signed, hence I32.
            f.escapements.push_back(I32(b, p + 12));
        } else if (type == kText) {
            const std::uint32_t chars = U32(b, p + 36), offset = U32(b, p + 40);
            // The string's offset counts from the start of the record, not from p, and each
            // character takes two bytes: 4 characters at offset 76 need a record of at least 84
            // bytes.
            if (offset + chars * 2 > size) return fail("text beyond its record");
            std::string t;
            // Takes the low byte of each UTF-16 unit, which is enough for the Latin texts of the
            // sample.
            for (std::uint32_t i = 0; i < chars; ++i) t += static_cast<char>(b[at + offset + 2 * i]);
            f.texts.push_back(t);
        } else if (type == 17) {
            f.mapModes.push_back(U32(b, p));
        } else if (type == 9) {
            f.windowExt = {I32(b, p), I32(b, p + 4)};
        } else if (type == 11) {
            f.viewportExt = {I32(b, p), I32(b, p + 4)};
        } else if (type == kEof) {
            ended = true;
        }
        at += size;
    }
    if (!ended) return fail("no end record");
    if (n != records) return fail("record count " + std::to_string(n) + " against " + std::to_string(records));
    return f;
}

// A colour of 0 gives the black and white rendering. The zero width and height ask for the default
// frame.
std::vector<std::uint8_t> SampleEmf(int flags, int colour = 1) {
    auto r = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*r);
    PictureMem picture(*r);
    picture.colour = colour;
    return EnhancedMetafileOf(picture, 0, 0, flags);
}

// Matches a whole text record, so a label written in pieces would not be found.
bool Has(const std::vector<std::string>& texts, const std::string& t) {
    for (const std::string& s : texts)
        if (s == t) return true;
    return false;
}

std::string Scratch(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "vosk_emf/";
    std::system(("mkdir -p " + dir).c_str());
    return dir + name;
}

}  // namespace

TEST(EnhancedMetafile, TheSampleGraphReadsBack) {
    const EmfFile f = ReadEmf(SampleEmf(0));
    ASSERT_EQ(f.error, "");
    // The frame of 6 by 4 inches in 0.01 mm, mapped anisotropically onto the screen's scale.
    EXPECT_EQ(f.frame[2], kEmfFrameWidth);
    EXPECT_EQ(f.frame[3], kEmfFrameHeight);
    ASSERT_FALSE(f.mapModes.empty());
    EXPECT_EQ(f.mapModes.front(), 8u);
    // 6 and 4 inches at 2540 hundredths of a millimetre each: 15240 by 10160.
    EXPECT_EQ(f.windowExt, (std::vector<std::int32_t>{15240, 10160}));
    EXPECT_EQ(f.viewportExt, (std::vector<std::int32_t>{576, 383}));
    for (const char* t : {"GDP and Prices", "Quarterly, 1999:1 to 2004:4", "Source: synthetic data", "2000", "Percent"})
        EXPECT_TRUE(Has(f.texts, t)) << t;
    // Dashed lines are user-style geometric pens with flat ends and mitred joins.
    bool dashed = false;
    // The low four bits hold the line style, the higher ones the end cap, the join and the
    // geometric type, so each is masked out separately.
    for (const EmfPen& p : f.pens)
        if ((p.style & 0xF) == 7) {
            dashed = true;
            EXPECT_EQ(p.style & 0x10000u, 0x10000u);
            EXPECT_EQ(p.style & 0xF00u, 0x200u);
            EXPECT_EQ(p.style & 0xF000u, 0x2000u);
            EXPECT_FALSE(p.dashes.empty());
        }
    // Without this the loop would pass even if no pen were dashed.
    EXPECT_TRUE(dashed);
    // The vertical label is text turned a quarter.
    bool turned = false;
    for (std::int32_t e : f.escapements) turned = turned || e == 900;
    EXPECT_TRUE(turned);
    // at() throws when there is no such record, which also fails the test. Equal counts mean as
    // many paths ended as begun.
    EXPECT_GT(f.counts.at(59), 0);  // paths
    EXPECT_EQ(f.counts.at(59), f.counts.at(60));
}

TEST(EnhancedMetafile, BlackAndWhiteHatchesAndPlayFlags) {
    // In black and white the bars and the fan are hatched.
    const EmfFile mono = ReadEmf(SampleEmf(0, 0));
    ASSERT_EQ(mono.error, "");
    int hatched = 0;
    for (const EmfBrush& b : mono.brushes) hatched += b.style == 2;
    EXPECT_GT(hatched, 0);
    const EmfFile colour = ReadEmf(SampleEmf(0, 1));
    ASSERT_EQ(colour.error, "");
    bool anyColour = false;
    // Compares the red and green bytes, so greys do not count: red 0000FF gives 255 against 0,
    // while 7F7F7F gives equal bytes. A pure blue would not count either.
    for (const EmfPen& p : colour.pens) anyColour = anyColour || (p.colour != 0 && (p.colour & 0xFF) != ((p.colour >> 8) & 0xFF));
    EXPECT_TRUE(anyColour);
    // The export's play flags leave out the header block's texts and the footer.
    const EmfFile bare = ReadEmf(SampleEmf(kPlayNoHeaders | kPlayNoFooter));
    ASSERT_EQ(bare.error, "");
    EXPECT_FALSE(Has(bare.texts, "GDP and Prices"));
    EXPECT_FALSE(Has(bare.texts, "Source: synthetic data"));
    // An axis label must survive, so that a file with no texts at all cannot pass.
    EXPECT_TRUE(Has(bare.texts, "2000"));
}

TEST(EnhancedMetafile, AWindowGivesTheFrameAndAnEmptyWindowTheDefault) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitGraphEnd();
    PictureMem picture(*r);
    EXPECT_EQ(ReadEmf(EnhancedMetafileOf(picture, 21167, 12700, 0)).frame[2], 21167);
    // One zero side is enough to make the window empty: the given height of 12700 is dropped along
    // with the width.
    const EmfFile f = ReadEmf(EnhancedMetafileOf(picture, 0, 12700, 0));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.frame[2], kEmfFrameWidth);
    EXPECT_EQ(f.frame[3], kEmfFrameHeight);
}

// The sample read by emf2svg where it is installed: every record whole, the texts where
// they belong, the vertical label turned (that reader draws neither dash arrays nor
// hatches). The SVG, and a PNG of it when rsvg-convert is there too, stay for looking at.
TEST(EnhancedMetafile, AnIndependentReaderTakesEveryRecord) {
    if (std::system("command -v emf2svg-conv > /dev/null 2>&1") != 0) GTEST_SKIP() << "emf2svg is not installed";
    const std::string emf = Scratch("sample.emf"), svg = Scratch("sample.svg"), log = Scratch("emf2svg.log");
    const std::vector<std::uint8_t> bytes = SampleEmf(0, 0);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // converter opens it.
    std::ofstream(emf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(std::system(("emf2svg-conv -v -i " + emf + " -o " + svg + " > " + log + " 2>&1").c_str()), 0);
    std::stringstream s, v;
    s << std::ifstream(svg).rdbuf();
    v << std::ifstream(log).rdbuf();
    EXPECT_EQ(v.str().find("corruption"), std::string::npos);
    const std::string text = s.str();
    for (const char* t : {"GDP and Prices", "Percent", "2004"}) EXPECT_NE(text.find(t), std::string::npos) << t;
    // SVG angles run clockwise, so -90 is the same quarter turn to the left as an escapement of
    // 900. The bracket is left open because more may follow the angle.
    EXPECT_NE(text.find("rotate(-90"), std::string::npos);
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") == 0)
        std::system(("rsvg-convert -o " + Scratch("sample_emf.png") + " " + svg).c_str());
}

// Inkscape, where it is installed, reads the dash arrays and the hatches too.
TEST(EnhancedMetafile, InkscapeDrawsDashesHatchesAndTurnedText) {
    if (std::system("command -v inkscape > /dev/null 2>&1") != 0) GTEST_SKIP() << "inkscape is not installed";
    const std::string emf = Scratch("sample_bw.emf"), svg = Scratch("sample_bw_inkscape.svg");
    const std::vector<std::uint8_t> bytes = SampleEmf(0, 0);
    std::ofstream(emf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(std::system(("inkscape " + emf + " --export-type=svg --export-filename=" + svg + " > /dev/null 2>&1").c_str()), 0);
    std::stringstream s;
    s << std::ifstream(svg).rdbuf();
    const std::string text = s.str();
    // Only the start of the value is matched: a dash array whose first length begins with "1.",
    // which a solid line's "none" does not satisfy.
    EXPECT_NE(text.find("stroke-dasharray:1."), std::string::npos);
    EXPECT_NE(text.find("<pattern"), std::string::npos);
    // The vertical label turned a quarter to the left.
    EXPECT_NE(text.find("matrix(0.000000,-1.000000,1.000000,0.000000"), std::string::npos);
}
