/*
 * Decodes the framework's memory-block text into bytes. readByteCount parses the count before the
 * full stop. decode then checks that the count is coverable by the encoding characters that
 * follow, before it allocates anything. After that it writes each character's 6 bits, lowest
 * first, into the bytes through a lookup table built at compile time.
 */
#include "editor/skindata/MemoryBlockText.h"

#include <array>

namespace memoryBlockText
{
namespace
{
constexpr char firstCharacter = '+';
constexpr char lastCharacter = 'z';

// The 6-bit value of each character from '+' to 'z'; characters of that range outside the alphabet
// count as 0.
constexpr auto makeDecodingTable()
{
    constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // One entry per character from '+' to 'z'. Entries left at zero give the 0 value for
    // characters outside the alphabet.
    std::array<std::uint8_t, lastCharacter - firstCharacter + 1> table{};
    for (std::size_t value = 0; value < alphabet.size(); ++value)
        table[static_cast<std::size_t>(alphabet[value] - firstCharacter)] = static_cast<std::uint8_t>(value);
    return table;
}
constexpr auto decodingTable = makeDecodingTable();

bool isEncodingCharacter(char c)
{
    return c >= firstCharacter && c <= lastCharacter;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The byte count before the full stop, read as the framework reads an integer: leading blanks, an
// optional sign, then digits up to the first other character. Nothing when negative.
std::optional<std::uint64_t> readByteCount(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // The count stops growing at 2^62, which keeps the multiplication from wrapping. The coverage
    // check in decode then refuses any such count.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 62;
    std::uint64_t count = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        count = count >= saturated ? saturated : count * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // "-0" is accepted as 0; only a negative count above zero is refused.
    if (negative && count > 0)
        return std::nullopt;
    return count;
}
} // namespace

std::optional<std::vector<std::uint8_t>> decode(std::string_view text)
{
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto count = readByteCount(text.substr(0, dot));
    if (!count)
        return std::nullopt;

    const auto encoded = text.substr(dot + 1);
    std::uint64_t characters = 0;
    for (const char c : encoded)
        characters += isEncodingCharacter(c) ? 1 : 0;
    // Four characters hold 24 bits: (24+7)/8 = 3, so a count of 3 passes and a count of 4 is
    // refused.
    if (*count > (characters * 6 + 7) / 8)
        return std::nullopt;

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*count), 0);
    std::uint64_t bit = 0;
    const std::uint64_t endBit = *count * 8;
    for (const char c : encoded)
    {
        if (!isEncodingCharacter(c))
            continue;
        if (bit >= endBit)
            break;
        const unsigned value = decodingTable[static_cast<std::size_t>(c - firstCharacter)];
        // Bit b of the character's value goes to the running bit position. Bits past count*8 are
        // ignored, so excess characters are harmless.
        for (unsigned b = 0; b < 6 && bit < endBit; ++b, ++bit)
            if ((value >> b) & 1u)
                bytes[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return bytes;
}
} // namespace memoryBlockText
