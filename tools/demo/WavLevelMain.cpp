// Prints the peak and RMS level of a WAV file (16/24/32-bit PCM or 32-bit float) over all channels,
// and fails when the peak stays below a threshold:
//     wav_level FILE.wav [MIN_PEAK_DBFS]     (default -60)
// Exit status 0 when the file is louder, 1 when it is quieter or cannot be read, 2 for a wrong
// command line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Reads `count` bytes at `at` as a little-endian number, assembling from the last byte down; for
// example 0x10 0x00 gives 16. The caller keeps `at + count` inside `bytes`.
std::uint32_t little(const std::vector<unsigned char>& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// peak and rms are linear fractions of full scale, where 1.0 is full scale; decibels converts them
// for printing.
struct Level
{
    double peak = 0.0;
    double rms = 0.0;
    std::size_t frames = 0;
    int channels = 0;
};

// Checks the RIFF WAVE header, walks the chunks to find the format and the data, then decodes
// every interleaved value of every channel into one peak and one RMS. `problem` is written only
// when nullopt is returned.
std::optional<Level> measure(const std::vector<unsigned char>& bytes, std::string& problem)
{
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
    {
        problem = "not a RIFF WAVE file";
        return std::nullopt;
    }
    int format = 0, channels = 0, bits = 0;
    std::size_t dataAt = 0, dataSize = 0;
    // Each chunk has an 8-byte header; the walk stops when fewer than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + 4);
        const std::size_t size = little(bytes, at + 4, 4);
        const std::size_t payload = at + 8;
        // A declared size that runs past the end of the file is clipped, so a truncated data chunk
        // is measured as far as it goes.
        const std::size_t available = std::min(size, bytes.size() - payload);
        if (id == "fmt " && available >= 16)
        {
            format = static_cast<int>(little(bytes, payload, 2));
            channels = static_cast<int>(little(bytes, payload + 2, 2));
            bits = static_cast<int>(little(bytes, payload + 14, 2));
            // For WAVE_FORMAT_EXTENSIBLE the real format code sits in the first two bytes of the
            // subformat, 24 bytes into the fmt payload.
            if (format == 0xFFFE && available >= 26)
                format = static_cast<int>(little(bytes, payload + 24, 2));
        }
        else if (id == "data")
        {
            dataAt = payload;
            dataSize = available;
        }
        // Chunks are padded to an even length, so an odd size skips one pad byte. A later fmt or
        // data chunk overwrites what an earlier one set.
        at = payload + size + (size & 1);
    }
    const bool floats = format == 3 && bits == 32;
    const bool integers = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    if (channels <= 0 || dataAt == 0 || !(floats || integers))
    {
        problem = "unsupported or incomplete WAV (need 16/24/32-bit PCM or 32-bit float)";
        return std::nullopt;
    }

    const int width = bits / 8;
    const std::size_t values = dataSize / static_cast<std::size_t>(width);
    Level level;
    level.channels = channels;
    level.frames = values / static_cast<std::size_t>(channels);
    double sumOfSquares = 0.0;
    for (std::size_t i = 0; i < values; ++i)
    {
        const std::uint32_t raw = little(bytes, dataAt + i * static_cast<std::size_t>(width), width);
        double value = 0.0;
        if (floats)
        {
            float f = 0.0f;
            static_assert(sizeof f == sizeof raw);
            std::memcpy(&f, &raw, sizeof f);
            value = f;
        }
        else
        {
            // Shifting left puts the sample's sign bit at bit 31, so the signed cast and the
            // division by 2^31 map every width onto [-1, 1); for example the 16-bit value 0x8000
            // becomes 0x80000000, which is -1.0.
            const int shift = 32 - bits;
            value = static_cast<double>(static_cast<std::int32_t>(raw << shift)) / 2147483648.0;
        }
        level.peak = std::max(level.peak, std::abs(value));
        sumOfSquares += value * value;
    }
    // An empty data chunk gives RMS 0 instead of dividing by zero.
    level.rms = values > 0 ? std::sqrt(sumOfSquares / static_cast<double>(values)) : 0.0;
    return level;
}

double decibels(double value)
{
    // A zero level gives minus infinity, which is below any threshold, so an all-zero file reports
    // SILENT.
    return value > 0.0 ? 20.0 * std::log10(value) : -HUGE_VAL;
}
} // namespace

int main(int argc, char** argv)
{
    double threshold = -60.0;
    // strtod returns 0 for text that is not a number, so a non-numeric or non-negative threshold
    // fails the "below 0" test and counts as a wrong command line.
    if (argc < 2 || argc > 3 || (argc == 3 && !(std::strtod(argv[2], nullptr) < 0.0)))
    {
        std::cerr << "Usage: " << argv[0] << " FILE.wav [MIN_PEAK_DBFS]\n";
        return 2;
    }
    if (argc == 3)
        threshold = std::strtod(argv[2], nullptr);

    std::ifstream input(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(input)),
                                           std::istreambuf_iterator<char>());
    std::string problem = "cannot be read";
    // `input` is false when the file cannot be opened, so the preset "cannot be read" message
    // stays.
    const auto level = input ? measure(bytes, problem) : std::nullopt;
    if (!level)
    {
        std::cerr << argv[1] << ": " << problem << "\n";
        return 1;
    }
    // A peak exactly at the threshold counts as loud.
    const bool loud = decibels(level->peak) >= threshold;
    std::cout << std::fixed << std::setprecision(1) << argv[1] << ": " << level->frames << " frames x "
              << level->channels << " channels, peak " << decibels(level->peak) << " dBFS, RMS "
              << decibels(level->rms) << " dBFS: " << (loud ? "not silent" : "SILENT") << " (threshold "
              << threshold << " dBFS)\n";
    return loud ? 0 : 1;
}
