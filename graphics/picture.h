// Picture streams: a finished graph read byte by byte, from memory (PictureMem) or from an
// open graph file (PictureFile), and the graph file (VKG) writer.
//
// Reading past the end yields 255 and leaves the position; a block read advances the
// position by the count asked for, whatever it delivered. A VKG file is the 12-byte header,
// with the sizes in thousandths when both are below 10000, then the picture code.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

class GraphRecorder;

// The colour flag new pictures take (the graph parameters set it; initially colour).
extern int GraphColourDefault;

class VKGPicture {
public:
    VKGPicture();
    virtual ~VKGPicture() = default;
    VKGPicture(const VKGPicture&) = delete;
    VKGPicture& operator=(const VKGPicture&) = delete;

    virtual void Seek(std::int64_t position) = 0;
    virtual int ReadByte() = 0;
    virtual std::int64_t ReadBlock(std::int64_t count, void* buffer) = 0;

    // 1 when the picture starts with the graph magic. The first successful read takes the
    // width, height and has-size flag; later reads keep them. The position is then 12.
    int ReadHeader();

    std::int32_t hasSize = 0;
    double width = 0;
    double height = 0;
    std::int32_t headerRead = 0;
    std::int32_t colour = 1;
    std::int64_t position = 0;
    std::int64_t savedPosition = 0;
};

class PictureMem : public VKGPicture {
public:
    PictureMem(const std::uint8_t* code, std::int64_t size);
    explicit PictureMem(const GraphRecorder& recorder);
    void Seek(std::int64_t position) override;
    int ReadByte() override;
    std::int64_t ReadBlock(std::int64_t count, void* buffer) override;
    const std::vector<std::uint8_t>& Code() const { return code_; }
    // The size in inches the graph was started with (the header keeps whole inches); 0
    // and 0 for a free-size one.
    double requestedWidth = 0, requestedHeight = 0;

private:
    std::vector<std::uint8_t> code_;
};

class PictureFile : public VKGPicture {
public:
    // Takes the open file and closes it when destroyed.
    explicit PictureFile(std::FILE* file);
    ~PictureFile() override;
    void Seek(std::int64_t position) override;
    int ReadByte() override;
    std::int64_t ReadBlock(std::int64_t count, void* buffer) override;

private:
    std::FILE* file_;
};

// Writes the picture as a graph file. Write errors answer false.
bool VKGWriteFile(VKGPicture& picture, std::FILE* file);
