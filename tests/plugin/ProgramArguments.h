#pragma once

#include <string>
#include <vector>

// The null-terminated array of pointers that exec and spawn take for a program's arguments or
// environment, pointing into `strings`, which must stay as they are while it is used.
inline std::vector<char*> programArgumentsOf(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
