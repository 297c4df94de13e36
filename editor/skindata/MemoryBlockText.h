#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The framework's memory-block text, in which player layouts carry their skin images: a decimal byte
// count, a full stop, then one character per 6 bits from the alphabet
// ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", filling the bytes from the least
// significant bit of the first byte upwards. Characters outside "+".."z" are skipped; those inside that
// range but outside the alphabet count as 0.
namespace memoryBlockText
{
// The decoded bytes. Nothing for a text without a full stop, a count that is not a whole number of 0
// or more, or a count larger than the characters present can fill (the framework would allocate the
// count whatever the text holds).
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
} // namespace memoryBlockText
