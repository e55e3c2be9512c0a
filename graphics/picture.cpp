/*
 * Gives recorded pictures one way of reading, whether the code lies in memory or in a file, and
 * writes a picture back out behind a header with its size. ReadHeader and VKGWriteFile work
 * through Seek and ReadBlock, so they do not depend on the source. Both start by seeking to 0, and
 * the drawing code follows right after the header.
 */
#include "graphics/picture.h"

#include <cstring>

#include "graphics/picture_code.h"
#include "graphics/recorder.h"

int GraphColourDefault = 1;

VKGPicture::VKGPicture() : colour(GraphColourDefault) {}

// Builds the value from the low byte up, whatever the byte order of the machine: 10 27 00 00 in
// hex gives 10000. The shifts are unsigned because the top byte may reach the sign bit.
static std::int32_t IntAt(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

int VKGPicture::ReadHeader() {
    std::uint8_t h[kGraphHeaderBytes] = {};
    Seek(0);
    const std::int64_t got = ReadBlock(kGraphHeaderBytes, h);
    if (got < kGraphHeaderBytes || static_cast<std::uint32_t>(IntAt(h)) != kGraphMagic) return 0;
    // A second call checks the header again but keeps the width and height already held.
    if (!headerRead) {
        width = IntAt(h + 4);
        height = IntAt(h + 8);
        hasSize = width != 0 && height != 0;
    }
    headerRead = 1;
    return 1;
}

PictureMem::PictureMem(const std::uint8_t* code, std::int64_t size) : code_(code, code + size) {}
PictureMem::PictureMem(const GraphRecorder& recorder) : PictureMem(recorder.Code(), recorder.Size()) {
    requestedWidth = recorder.width;
    requestedHeight = recorder.height;
}

void PictureMem::Seek(std::int64_t p) { position = p; }

int PictureMem::ReadByte() {
    // Past the end the answer is 255, which a real byte can also be, so it does not prove the end.
    if (position < 0 || position >= static_cast<std::int64_t>(code_.size())) return 255;
    return code_[position++];
}

std::int64_t PictureMem::ReadBlock(std::int64_t count, void* buffer) {
    const std::int64_t size = static_cast<std::int64_t>(code_.size());
    std::int64_t left = position >= 0 && position < size ? size - position : 0;
    const std::int64_t n = count < left ? count : left;
    if (n > 0) std::memcpy(buffer, code_.data() + position, static_cast<std::size_t>(n));
    // Moves on by the count asked for, even past the end; the next read then finds nothing left.
    position += count;
    return n;
}

PictureFile::PictureFile(std::FILE* file) : file_(file) {}
// The object owns the handle it was given.
PictureFile::~PictureFile() {
    if (file_) std::fclose(file_);
}

void PictureFile::Seek(std::int64_t p) {
    std::fseek(file_, static_cast<long>(p), SEEK_SET);
    position = p;
}

int PictureFile::ReadByte() {
    const int c = std::fgetc(file_);
    if (c == EOF) return 255;
    ++position;
    return c;
}

std::int64_t PictureFile::ReadBlock(std::int64_t count, void* buffer) {
    const std::size_t n = count > 0 ? std::fread(buffer, 1, static_cast<std::size_t>(count), file_) : 0;
    position += count;
    return static_cast<std::int64_t>(n);
}

bool VKGWriteFile(VKGPicture& picture, std::FILE* file) {
    std::uint8_t h[kGraphHeaderBytes] = {};
    picture.Seek(0);
    picture.ReadBlock(kGraphHeaderBytes, h);
    // A picture whose header was never read still knows its size from these bytes.
    double w = picture.headerRead ? picture.width : IntAt(h + 4);
    double ht = picture.headerRead ? picture.height : IntAt(h + 8);
    const bool sized = w != 0 && ht != 0;
    std::int32_t sw = 0, sh = 0;
    if (sized) {
        // Sizes are scaled by 1000 only when both are below 10000 in magnitude: 6.5 by 4 is stored
        // as 6500 by 4000, while 12000 by 9000 stays as it is.
        const bool small = (w < 0 ? -w : w) < 10000 && (ht < 0 ? -ht : ht) < 10000;
        sw = static_cast<std::int32_t>(small ? w * 1000 : w);
        sh = static_cast<std::int32_t>(small ? ht * 1000 : ht);
    }
    const std::uint32_t v[2] = {static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh)};
    std::uint8_t out[kGraphHeaderBytes];
    std::memcpy(out, h, 4);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k) out[4 + 4 * i + k] = static_cast<std::uint8_t>(v[i] >> (8 * k));
    bool ok = std::fwrite(out, 1, sizeof out, file) == sizeof out;
    std::uint8_t block[256];
    for (;;) {
        const std::int64_t n = picture.ReadBlock(256, block);
        // The write stands before ok in the test, so copying goes on after a failure while the
        // result stays false.
        if (n > 0) ok = std::fwrite(block, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n) && ok;
        // A short block marks the end. Code of exactly 512 bytes takes a third read, which gives
        // 0.
        if (n < 256) break;
    }
    return ok;
}
