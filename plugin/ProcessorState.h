#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MInstrument;

// The plug-in state chunk, little-endian:
//   the instrument path in UTF-8, at most 4095 bytes of whole characters, and one zero byte;
//   the engine's 592-byte settings block as held; the group count G (int32); the current group index
//   (int32, -1 for none); G group records of 580 bytes.
// What follows the zero byte is the chunk's binary part.
namespace processor_state
{
constexpr std::size_t maxPathBytes = 4095;
constexpr std::size_t pathFieldBytes = maxPathBytes + 1;
constexpr std::size_t blockBytes = 592;
constexpr std::size_t groupCountOffset = 592;
constexpr std::size_t currentGroupOffset = 596;
constexpr std::size_t groupRecordsOffset = 600;
constexpr std::size_t groupRecordBytes = 580;

// Any thread. The path as the chunk stores it (without its zero byte): an absolute path spelt as
// juce::File spells it, cut after the last whole UTF-8 character within 4095 bytes. Empty for an
// empty path.
std::string pathField(const juce::String& instrumentPath);

// Any thread that may read the engine's groups (none is being replaced meanwhile). Appends the chunk
// for the given instrument path and the engine's settings and groups. Reads each field whole.
void appendChunk(juce::MemoryBlock& destination, const juce::String& instrumentPath,
                 const MInstrument& engine);
// Any thread. Appends the path field and its zero byte alone: a chunk without a binary part, which a
// restore answers with the instrument's load and nothing more.
void appendPath(juce::MemoryBlock& destination, const juce::String& instrumentPath);

// What a received chunk asks for.
enum class Verdict
{
    ignored,  // no data, or an empty path: nothing to do
    rejected, // no usable path: handle as a failed load of the path, apply nothing
    accepted  // load `path`, then lay `binary` over it as far as it can be trusted
};

struct ReceivedChunk
{
    Verdict verdict = Verdict::ignored;
    juce::String path;        // the decoded path when it was valid UTF-8, else empty
    juce::MemoryBlock binary; // accepted chunks only: every byte after the path's zero byte
};

// Any thread but the audio thread (it looks the path up in the file system without opening it).
// Accepts a chunk when the path ends within 4096 bytes, is valid UTF-8, absolute and names a regular
// file, whatever its binary part holds: a damaged binary part must not cost the instrument it names.
ReceivedChunk readChunk(const void* data, std::size_t size);

} // namespace processor_state
