/*
 * Converts a decimal group mask into the indices of its set bits below groupCount. It first counts
 * the digits and skips all but the last groupCount of them. It then feeds the rest, in chunks of
 * up to 19 digits, into a little-endian array of 64-bit words through multiplyAdd. The array only
 * has room for groupCount bits, rounded up to whole words, so higher bits wrap away. Last, it
 * reads bits 0 to groupCount-1 out of the words.
 */
#include "editor/skindata/GroupMask.h"

#include <cstdint>
#include <vector>

namespace groupMask
{
namespace
{
// value = value x multiplier + addend, modulo 2^(64 x words).
void multiplyAdd(std::vector<std::uint64_t>& value, std::uint64_t multiplier, std::uint64_t addend)
{
    // The carry starts as the addend, so the addend goes into the lowest word. Each product plus
    // carry stays below 2^128, so the sum cannot overflow.
    unsigned __int128 carry = addend;
    for (auto& word : value)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(word) * multiplier + carry;
        word = static_cast<std::uint64_t>(product);
        // The carry left after the top word is dropped, which is what makes the result modulo the
        // array's width.
        carry = product >> 64;
    }
}
} // namespace

juce::Array<int> selectedGroups(const juce::String& mask, int groupCount)
{
    juce::Array<int> selected;
    if (groupCount <= 0)
        return selected;

    // 10^k is a multiple of 2^groupCount for every k >= groupCount, so only the last groupCount digits
    // reach the bits below it.
    const auto isDigit = [](juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    std::size_t totalDigits = 0;
    for (auto p = mask.getCharPointer(); !p.isEmpty(); ++p)
        totalDigits += isDigit(*p) ? 1 : 0;
    const auto count = static_cast<std::size_t>(groupCount);
    // For example, mask "1000" with groupCount 2 skips two digits and parses "00" to 0. This is
    // correct because 1000 is binary 1111101000, whose bits 0 and 1 are clear.
    std::size_t digitsToSkip = totalDigits > count ? totalDigits - count : 0;

    // Enough words for groupCount bits: 64 groups need 1 word and 65 need 2.
    std::vector<std::uint64_t> value((count + 63) / 64, 0);
    constexpr int digitsPerStep = 19; // 10^19 < 2^64
    std::uint64_t chunk = 0;
    std::uint64_t chunkScale = 1;
    int chunkDigits = 0;
    for (auto p = mask.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (!isDigit(*p))
            continue;
        if (digitsToSkip > 0)
        {
            --digitsToSkip;
            continue;
        }
        chunk = chunk * 10 + static_cast<std::uint64_t>(*p - '0');
        // chunkScale stays equal to 10^chunkDigits. Multiplying by it shifts the value left by the
        // chunk's digits before the chunk is added.
        chunkScale *= 10;
        if (++chunkDigits == digitsPerStep)
        {
            multiplyAdd(value, chunkScale, chunk);
            chunk = 0;
            chunkScale = 1;
            chunkDigits = 0;
        }
    }
    // Flushes a final chunk of fewer than 19 digits.
    if (chunkDigits > 0)
        multiplyAdd(value, chunkScale, chunk);

    // Bit i lives in word i/64 at position i%64.
    for (int i = 0; i < groupCount; ++i)
        if ((value[static_cast<std::size_t>(i) / 64] >> (i % 64)) & 1u)
            selected.add(i);
    return selected;
}
} // namespace groupMask
