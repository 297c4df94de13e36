/*
 * Runs the shared image-decoder check with the GIF decoder.
 */
#include "ImageDecoderFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzImageDecoder(skinImage::decodeGif, data, size);
    return 0;
}
