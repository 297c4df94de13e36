#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A list of strings stored back to back in one buffer, with the end of each: a list of many short
// strings costs little more than their bytes (plus 4 per string), where a vector of std::string costs
// 32 bytes or more per string, even an empty one. The text of all strings together is limited to
// 4 GiB. Not shared between threads: its owner decides who may touch it.
class PackedStringList
{
public:
    std::size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    // The string at `index` (< size()), valid until the list changes.
    std::string_view operator[](std::size_t index) const;
    // Appends a copy of `text`. Throws std::bad_alloc when memory runs out or the list would hold more
    // than 4 GiB of text.
    void push_back(std::string_view text);
    // Gives back the room that growing left unused.
    void shrinkToFit();
    // Empties the list and frees its memory.
    void clear();

private:
    std::string text;
    std::vector<std::uint32_t> ends;
};
