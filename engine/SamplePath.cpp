/*
 * Turns a sample name stored in an instrument file into the path it is opened under. Refused and
 * unchanged names are settled first. Otherwise the separators are unified, the "../" climbs are
 * counted and stripped, and the instrument's folder is shortened once per climb before the name is
 * joined to it.
 */
#include "engine/SamplePath.h"

#include "platform/Paths.h"

#include <algorithm>

namespace
{
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}
} // namespace

std::string resolveSamplePath(const std::string& sampleName, const std::string& instrumentPath)
{
    if (sampleName.size() >= 2 && isSeparator(sampleName[0]) && isSeparator(sampleName[1]))
        return {};
    if (sampleName.empty() || (!instrumentPath.empty() && instrumentPath[0] == '.') ||
        isSeparator(sampleName[0]) || (sampleName.size() >= 2 && sampleName[1] == ':'))
        return sampleName;

    // Names may have been written with either separator; they are joined with this system's own.
    std::string name = sampleName;
    const char foreignSeparator = platform::preferredSeparator == '/' ? '\\' : '/';
    std::replace(name.begin(), name.end(), foreignSeparator, platform::preferredSeparator);

    const std::string parent = std::string("..") + platform::preferredSeparator;
    int climbs = 0;
    std::size_t afterLast = 0;
    // On Linux, "a/../../b.wav" matches at 2 and then at 5, so climbs is 2, afterLast is 8 and
    // only "b.wav" remains; the "a/" is dropped, not entered.
    for (std::size_t found = name.find(parent); found != std::string::npos;
         found = name.find(parent, found + parent.size()))
    {
        ++climbs;
        afterLast = found + parent.size();
    }
    if (climbs > 0)
        name.erase(0, afterLast);

    std::string base = instrumentPath;
    if (const auto slash = platform::lastPathSeparator(base); slash != std::string::npos)
        base.erase(slash);
    for (int i = 0; i < climbs; ++i)
    {
        const auto slash = platform::lastPathSeparator(base);
        // Extra climbs stop at the top: from "/lib" one climb gives "", and a second finds no
        // separator.
        if (slash == std::string::npos)
            break;
        base.erase(slash);
    }
    return base + platform::preferredSeparator + name;
}
