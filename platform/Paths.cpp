/*
 * Separator tests and the absolute-path rule, both driven by pathSeparators.
 */
#include "Paths.h"

#include <cstring>

namespace platform
{

bool isPathSeparator(char c)
{
    // strchr also matches the terminating zero, so '\0' is excluded explicitly.
    return c != '\0' && std::strchr(pathSeparators, c) != nullptr;
}

std::string::size_type lastPathSeparator(const std::string& path, std::string::size_type before)
{
    return path.find_last_of(pathSeparators, before);
}

bool isAbsolutePath(const std::string& path)
{
#if defined(_WIN32)
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isPathSeparator(path[2]))
        return true;
    // A share needs two separators followed by a real name character, which rejects "\\.\", "\\?\"
    // and "\\\".
    return path.size() >= 3 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
           !isPathSeparator(path[2]) && path[2] != '.' && path[2] != '?';
#else
    // "/" alone counts as absolute, "//x" does not.
    return !path.empty() && path[0] == '/' && (path.size() == 1 || path[1] != '/');
#endif
}

} // namespace platform
