#include "editor/skindata/RgbaPixels.h"
#include "editor/skindata/SkinImageDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

// libpng reports errors by a long jump to the frame that called setjmp on its jump buffer. The two
// functions below that call setjmp hold no object with a destructor and touch libpng only inside their
// own frame, so every jump lands in a live frame and skips nothing that needs cleaning up.
namespace skinImage
{
namespace
{
struct MemorySource
{
    const png_byte* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, std::size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct PngHeader
{
    png_uint_32 width;
    png_uint_32 height;
    std::size_t rowBytes;
};

// Reads up to the first image data and sets the reader to deliver 8-bit RGBA rows.
bool readHeader(png_structp png, png_infop info, PngHeader& header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, maxSide, maxSide);
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

class PngReader
{
public:
    PngReader()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool isValid() const { return png != nullptr && info != nullptr; }

    png_structp png = nullptr;
    png_infop info = nullptr;
};
} // namespace

juce::Image decodePng(const void* data, std::size_t size, std::int64_t pixelLimit)
{
    PngReader reader;
    if (!reader.isValid())
        return {};
    MemorySource source{static_cast<const png_byte*>(data), size, 0};
    png_set_read_fn(reader.png, &source, readFromMemory);

    PngHeader header{};
    if (!readHeader(reader.png, reader.info, header) ||
        !isAcceptedSize(header.width, header.height, pixelLimit) ||
        header.rowBytes != static_cast<std::size_t>(header.width) * 4)
        return {};

    std::vector<png_byte> pixels(header.rowBytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = pixels.data() + y * header.rowBytes;
    if (!readRows(reader.png, rows.data()))
        return {};
    return imageFromRgba(pixels.data(), static_cast<int>(header.width), static_cast<int>(header.height));
}
} // namespace skinImage
