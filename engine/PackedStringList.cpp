/*
 * Keeps strings end to end in one buffer; ends holds each string's cumulative end offset.
 */
#include "engine/PackedStringList.h"

#include <limits>
#include <new>

std::string_view PackedStringList::operator[](std::size_t index) const
{
    // After pushing "ab" and "cde", ends is {2, 5}, so index 1 starts at offset 2 and is three
    // bytes long.
    const std::size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::string_view(text).substr(begin, ends[index] - begin);
}

void PackedStringList::push_back(std::string_view added)
{
    if (added.size() > std::numeric_limits<std::uint32_t>::max() - text.size())
        throw std::bad_alloc();
    // The end first: when it cannot be stored, the text is left as it was.
    ends.push_back(static_cast<std::uint32_t>(text.size() + added.size()));
    try
    {
        text.append(added);
    }
    catch (...)
    {
        ends.pop_back();
        throw;
    }
}

void PackedStringList::shrinkToFit()
{
    text.shrink_to_fit();
    ends.shrink_to_fit();
}

void PackedStringList::clear()
{
    // Swapping with empty containers releases their memory, which clear() alone need not do.
    std::string().swap(text);
    std::vector<std::uint32_t>().swap(ends);
}
