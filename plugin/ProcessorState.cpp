/*
 * Writes and reads the plug-in state chunk laid out in ProcessorState.h. appendChunk writes the
 * path field through pathField and appendPath, then copies the settings block and each group
 * record word by word with relaxed loads, with the group count and current index between them.
 * readChunk parses only the path: it finds the zero byte within the first 4096 bytes, checks the
 * path with isValidUtf8 and the platform's file tests, and returns the remaining bytes untouched
 * as the binary part.
 */
#include "plugin/ProcessorState.h"

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/RelaxedAccess.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>

namespace processor_state
{
namespace
{
bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = text[i];
        std::size_t extra = 0;
        std::uint32_t minimum = 0;
        std::uint32_t code = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 fall to the else branch, since they could only start overlong
        // two-byte forms; leads above 0xF4 would start code points beyond U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, minimum = 0x80, code = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, minimum = 0x800, code = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, minimum = 0x10000, code = lead & 0x07u;
        else
            return false;
        // The lead needs `extra` bytes after it: with 3 bytes left from i and extra = 3, the
        // sequence is cut short and rejected.
        if (length - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            if (!isContinuationByte(text[i + k]))
                return false;
            code = (code << 6) | (text[i + k] & 0x3Fu);
        }
        // Catches what the lead ranges let through: E0 80 80 decodes to 0, below 0x800 (overlong);
        // ED A0 80 decodes to 0xD800 (surrogate); F4 90 80 80 decodes to 0x110000.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Appends a struct of 32-bit words, each read whole: other threads may be writing single fields.
template <typename Record> void appendWords(juce::MemoryBlock& destination, const Record& record)
{
    // A record whose size is not a multiple of 4 would leave trailing bytes uncopied; this stops
    // such a type at compile time.
    static_assert(sizeof(Record) % 4 == 0);
    std::uint32_t words[sizeof(Record) / 4];
    const auto* source = reinterpret_cast<const std::uint32_t*>(&record);
    for (std::size_t i = 0; i < sizeof(Record) / 4; ++i)
        words[i] = relaxedLoad(source[i]);
    destination.append(words, sizeof words);
}
} // namespace

std::string pathField(const juce::String& instrumentPath)
{
    // An empty path gives an empty field, so the chunk starts with its zero byte and readChunk
    // answers it with Verdict::ignored.
    if (instrumentPath.isEmpty())
        return {};
    // juce::File resolves a relative path against the working directory; only an absolute one goes
    // through it.
    const juce::String spelt = juce::File::isAbsolutePath(instrumentPath)
                                   ? juce::File(instrumentPath).getFullPathName()
                                   : instrumentPath;
    std::string bytes = spelt.toStdString();
    if (bytes.size() > maxPathBytes)
    {
        std::size_t cut = maxPathBytes;
        // Steps back to a character's lead byte: if a three-byte character starts at byte 4094,
        // bytes[4095] is a continuation, cut becomes 4094 and the whole character is dropped.
        while (cut > 0 && isContinuationByte(static_cast<unsigned char>(bytes[cut])))
            --cut;
        bytes.resize(cut);
    }
    return bytes;
}

void appendPath(juce::MemoryBlock& destination, const juce::String& instrumentPath)
{
    const std::string path = pathField(instrumentPath);
    destination.append(path.data(), path.size());
    // The zero byte ends the path field; readChunk finds it with memchr.
    const char zero = 0;
    destination.append(&zero, 1);
}

void appendChunk(juce::MemoryBlock& destination, const juce::String& instrumentPath,
                 const MInstrument& engine)
{
    appendPath(destination, instrumentPath);
    appendWords(destination, engine.params);
    // Count and index go in as raw int32 at offsets 592 and 596 of the binary part, between the
    // settings block and the group records.
    const std::int32_t groupCount = engine.getNumGroups();
    const std::int32_t currentIndex = engine.getCurrentGroupIndex();
    destination.append(&groupCount, sizeof groupCount);
    destination.append(&currentIndex, sizeof currentIndex);
    // Group i's record lands at 600 + i * 580 of the binary part.
    for (int i = 0; i < groupCount; ++i)
        appendWords(destination, engine.getGroup(i)->params);
}

ReceivedChunk readChunk(const void* data, std::size_t size)
{
    ReceivedChunk result;
    // No data leaves the default Verdict::ignored.
    if (data == nullptr || size == 0)
        return result;

    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto* zero =
        static_cast<const unsigned char*>(std::memchr(bytes, 0, std::min(size, pathFieldBytes)));
    if (zero == nullptr)
    {
        result.verdict = Verdict::rejected;
        return result;
    }
    const auto pathLength = static_cast<std::size_t>(zero - bytes);
    // An empty path, where the chunk starts with zero, is ignored rather than rejected.
    if (pathLength == 0)
        return result;

    // From here every early return is a rejection; path stays empty unless the UTF-8 check passes.
    result.verdict = Verdict::rejected;
    if (!isValidUtf8(bytes, pathLength))
        return result;
    const std::string path(reinterpret_cast<const char*>(bytes), pathLength);
    result.path = juce::String::fromUTF8(path.data(), static_cast<int>(path.size()));

    const auto* binary = zero + 1;
    // The zero byte lies within size, so pathLength + 1 <= size; a chunk holding only the path and
    // its zero gives an empty binary part.
    const std::size_t binarySize = size - pathLength - 1;
    // Checked after decoding, so a rejected absolute path that names no file still reports its
    // name in result.path.
    if (!platform::isAbsolutePath(path) || !platform::isRegularFile(path))
        return result;

    result.binary.replaceAll(binary, binarySize);
    result.verdict = Verdict::accepted;
    return result;
}
} // namespace processor_state
