/*
 * Runs the shared image-decoder check with the JPEG decoder.
 */
#include "ImageDecoderFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzImageDecoder(skinImage::decodeJpeg, data, size);
    return 0;
}
