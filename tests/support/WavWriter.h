#pragma once

// Builds WAV files byte by byte for tests, fuzz seeds and demo instruments, including damaged ones.
//
//     auto bytes = test_support::WavBuilder().channels(2).bits(24).samples({0x7FFFFF, -0x800000}).bytes();
//     test_support::WavBuilder().bits(8).samples({0x80, 0xFF}).smpl(60, {{0, 1}}).writeTo(path);
//
// Defaults: PCM (format tag 1), 1 channel, 16 bits, 44,100 Hz, a 16-byte "fmt " chunk, no samples;
// chunks "fmt " then "data", then every chunk added, in the order added. Every field of the result
// can be overridden: chunk order, declared chunk sizes (also negative ones), the block alignment, the
// RIFF size and tags, and the file can be cut short.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support
{

using Bytes = std::vector<std::uint8_t>;

struct WavLoop
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

class WavBuilder
{
public:
    WavBuilder();

    // "fmt " fields. blockAlign and byteRate follow channels x bits / 8 unless overridden.
    WavBuilder& formatTag(std::uint16_t tag);
    WavBuilder& channels(std::uint16_t count);
    WavBuilder& bits(std::uint16_t bitsPerSample);
    WavBuilder& sampleRate(std::uint32_t rate);
    WavBuilder& blockAlign(std::uint16_t alignment);
    // 16, 18 or 20 (or anything else): bytes 16 onwards are zero (the 18-byte form's extension size 0).
    WavBuilder& fmtSize(std::uint32_t size);

    // The "data" payload: interleaved sample values written in the current bit depth, little-endian
    // (8-bit values are the raw unsigned bytes 0..255; 24-bit values the low 3 bytes).
    WavBuilder& samples(const std::vector<std::int32_t>& interleaved);
    // Or raw payload bytes.
    WavBuilder& dataBytes(Bytes payload);

    // A "smpl" chunk: 36-byte header with the unity note at offset 12 and the loop count at 28, then
    // one 24-byte record per loop (start at record offset 8, end at 12). loopCount overrides the
    // stored count without changing the records written; trailing bytes are appended after them.
    WavBuilder& smpl(std::uint32_t unityNote, const std::vector<WavLoop>& loops,
                     std::optional<std::uint32_t> loopCount = std::nullopt, const Bytes& trailing = {});
    // A "cue " chunk: the count, then `entries` (default: count) zeroed 24-byte entries.
    WavBuilder& cue(std::uint32_t count, std::optional<std::uint32_t> entries = std::nullopt);
    // An "inst" chunk of `size` bytes (7 is the common form), followed by a pad byte when odd.
    WavBuilder& inst(std::uint32_t size = 7);
    // Any chunk. With padOddSize a zero byte follows an odd-sized payload (not counted in its size).
    WavBuilder& chunk(const std::string& id, Bytes payload, bool padOddSize = false);

    // Damage and layout overrides. Chunks are named by id; the first chunk of that id is meant.
    WavBuilder& order(const std::vector<std::string>& ids); // listed ids first, in this order
    WavBuilder& remove(const std::string& id);
    WavBuilder& declaredSize(const std::string& id, std::uint32_t size); // e.g. 0x80000000 is negative
    WavBuilder& riffSize(std::uint32_t size);                            // default: file size - 8
    WavBuilder& riffTag(const std::string& tag);                         // default "RIFF"
    WavBuilder& waveTag(const std::string& tag);                         // default "WAVE"
    WavBuilder& truncate(std::size_t fileBytes);                         // keep only the first bytes

    Bytes bytes() const;
    void writeTo(const std::filesystem::path& path) const;

    // Frames the data payload holds at the current channels and bits.
    std::size_t frameCount() const;

private:
    struct Chunk
    {
        std::string id;
        Bytes payload;
        bool padOddSize = false;
        std::optional<std::uint32_t> declaredSize;
    };
    Chunk* find(const std::string& id);
    Bytes formatPayload() const;

    std::uint16_t tag = 1;
    std::uint16_t channelCount = 1;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t rate = 44100;
    std::optional<std::uint16_t> alignment;
    std::uint32_t formatSize = 16;
    std::vector<Chunk> chunks; // "fmt " and "data" payloads are filled in by bytes()
    std::optional<std::uint32_t> riffSizeOverride;
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::optional<std::size_t> truncatedSize;
};

// Appends little-endian values.
void appendLittle(Bytes& out, std::uint64_t value, int byteCount);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace test_support
