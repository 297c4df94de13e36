#include "editor/skindata/RgbaPixels.h"
#include "editor/skindata/SkinImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// libjpeg reports errors through error_exit, which must not return: ours jumps back to the setjmp of
// the function that made the failing call. Those functions hold no object with a destructor, and the
// decompressor is destroyed by its owner after they return, so a jump skips nothing.
namespace skinImage
{
namespace
{
// A progressive file may hold any number of scans, each costing a pass over the whole picture.
constexpr int maxScans = 256;
constexpr long maxDecoderMemory = 256L * 1024 * 1024;

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr, int) {}
void onOutputMessage(j_common_ptr) {}

void onProgress(j_common_ptr info)
{
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number > maxScans)
        info->err->error_exit(info);
}

class JpegReader
{
public:
    JpegReader()
    {
        decompressor.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = onErrorExit;
        errors.base.emit_message = onMessage;
        errors.base.output_message = onOutputMessage;
        progress.progress_monitor = onProgress;
    }
    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&decompressor);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    jpeg_decompress_struct decompressor{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
};

// Reads the header; false on any error or when the declared size is refused.
bool readHeader(JpegReader& reader, const void* data, std::size_t size, std::int64_t pixelLimit)
{
    auto& d = reader.decompressor;
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_create_decompress(&d);
    reader.created = true;
    d.progress = &reader.progress;
    d.mem->max_memory_to_use = maxDecoderMemory;
    jpeg_mem_src(&d, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
        return false;
    return isAcceptedSize(d.image_width, d.image_height, pixelLimit);
}

bool startDecompress(JpegReader& reader)
{
    auto& d = reader.decompressor;
    if (setjmp(reader.errors.jump))
        return false;
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    return d.output_components == 4;
}

bool readScanlines(JpegReader& reader, std::uint8_t* pixels, std::size_t rowBytes)
{
    auto& d = reader.decompressor;
    if (setjmp(reader.errors.jump))
        return false;
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = pixels + static_cast<std::size_t>(d.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&d, &row, 1) != 1)
            return false;
    }
    return true;
}
} // namespace

juce::Image decodeJpeg(const void* data, std::size_t size, std::int64_t pixelLimit)
{
    JpegReader reader;
    if (!readHeader(reader, data, size, pixelLimit) || !startDecompress(reader))
        return {};
    const auto width = reader.decompressor.output_width;
    const auto height = reader.decompressor.output_height;
    if (!isAcceptedSize(width, height, pixelLimit))
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * height);
    if (!readScanlines(reader, pixels.data(), rowBytes))
        return {};
    return imageFromRgba(pixels.data(), static_cast<int>(width), static_cast<int>(height));
}
} // namespace skinImage
