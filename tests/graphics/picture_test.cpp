/*
 * Checks how a picture's header and code travel from the recorder to a file and back. Pictures are
 * composed with a recorder, wrapped in PictureMem and written by VKGWriteFile; the resulting bytes
 * are compared with the recorder's own or opened again through PictureFile. Other tests drive the
 * reading side alone, with byte arrays that end early or carry another magic.
 */
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "graphics/picture_code.h"
#include "graphics/recorder.h"

namespace {
// Writes the picture to a temporary file and opens it again as a picture file.
std::vector<unsigned char> WriteToBytes(VKGPicture& picture) {
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(VKGWriteFile(picture, f));
    // The stream still stands at its end after the write, so its position is the byte count; it
    // must be rewound before the bytes can be read back.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}
std::int32_t IntAt(const std::vector<unsigned char>& b, std::size_t at) {
    // The top byte is made unsigned before the shift, because 0x80 or more would not fit a signed
    // int there. Bytes 0x70 0x17 0 0 give 0x1770 = 6000.
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}
}  // namespace

TEST(VKGFile, SizesAreStoredInThousandthsBelowTenThousand) {
    struct Case {
        double w, h;
        std::int32_t storedW, storedH;
        bool sized;
    };
    // Width and height share one factor: 6 by 4 becomes 6000 by 4000, but beside 12000 the 3 stays
    // 3. A zero width clears the height too, so 0 by 5 is stored as no size.
    const Case cases[] = {
        {6, 4, 6000, 4000, true},
        {12000, 3, 12000, 3, true},
        {0, 0, 0, 0, false},
        {0, 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto r = CreateGraphRecorder(c.w, c.h);
        r->EmitByte(kOpMoveTo);
        r->EmitPoint(0.5, 0.25);
        r->EmitGraphEnd();
        PictureMem mem(*r);
        ASSERT_EQ(mem.ReadHeader(), 1);
        EXPECT_EQ(mem.hasSize, c.sized ? 1 : 0);
        const std::vector<unsigned char> bytes = WriteToBytes(mem);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(r->Size()));
        EXPECT_EQ(IntAt(bytes, 4), c.storedW) << c.w;
        EXPECT_EQ(IntAt(bytes, 8), c.storedH) << c.w;
        // The code after the header is copied unchanged.
        EXPECT_TRUE(std::equal(bytes.begin() + 12, bytes.end(), r->Code() + 12));

        // Read back as a file: same aspect ratio, or no size.
        std::FILE* f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        PictureFile file(f);
        ASSERT_EQ(file.ReadHeader(), 1);
        EXPECT_EQ(file.hasSize, c.sized ? 1 : 0);
        if (c.sized) {
            EXPECT_DOUBLE_EQ(file.width / file.height, c.w / c.h);
        }
        EXPECT_EQ(file.position, 12);
        EXPECT_EQ(file.ReadByte(), kOpMoveTo);
    }
}

TEST(VKGFile, CodeIsCopiedInBlocksOf256UntilAShortBlock) {
    // 244 makes the whole picture 256 bytes and 256 makes the code after the header one full
    // block, so both ways of ending on a block boundary are covered; 600 needs more than two
    // blocks.
    for (int tail : {0, 244, 256, 600}) {
        auto r = CreateGraphRecorder(3, 2);
        for (int i = 0; i < tail; ++i) r->EmitByte(i % 7);
        PictureMem mem(*r);
        mem.ReadHeader();
        EXPECT_EQ(WriteToBytes(mem).size(), static_cast<std::size_t>(12 + tail)) << tail;
    }
}

TEST(VKGFile, WriteErrorsAreReported) {
    auto r = CreateGraphRecorder(3, 2);
    PictureMem mem(*r);
    std::FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(VKGWriteFile(mem, readOnly));
    std::fclose(readOnly);
}

TEST(PictureStream, ReadsPastTheEndGive255AndKeepThePosition) {
    const std::uint8_t code[] = {0x56, 0x56, 0x12, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    PictureMem mem(code, sizeof code);
    mem.Seek(12);
    EXPECT_EQ(mem.ReadByte(), 7);
    EXPECT_EQ(mem.ReadByte(), 255);
    EXPECT_EQ(mem.ReadByte(), 255);
    EXPECT_EQ(mem.position, 13);
    // A block read advances by the count asked for, whatever it delivered.
    std::uint8_t buffer[8];
    mem.Seek(10);
    // From 10 only three of the 13 bytes remain, so 3 is returned while the position still moves
    // to 10 + 8 = 18.
    EXPECT_EQ(mem.ReadBlock(8, buffer), 3);
    EXPECT_EQ(mem.position, 18);
}

TEST(PictureStream, HeaderChecksTheMagicAndKeepsASizeOnceRead) {
    const std::uint8_t wrong[] = {0x56, 0x56, 0x12, 0x13, 6, 0, 0, 0, 4, 0, 0, 0};
    PictureMem notGraph(wrong, sizeof wrong);
    EXPECT_EQ(notGraph.ReadHeader(), 0);
    EXPECT_EQ(notGraph.headerRead, 0);
    const std::uint8_t shortOne[] = {0x56, 0x56, 0x12};
    PictureMem truncated(shortOne, sizeof shortOne);
    EXPECT_EQ(truncated.ReadHeader(), 0);

    auto r = CreateGraphRecorder(6, 4);
    PictureMem mem(*r);
    ASSERT_EQ(mem.ReadHeader(), 1);
    mem.width = 10;  // a size set by the window survives later plays
    ASSERT_EQ(mem.ReadHeader(), 1);
    EXPECT_EQ(mem.width, 10);
    EXPECT_EQ(mem.height, 4);
}
