/*
 * Maps a module path to its VST3 bundle by walking back three separators and checking "Contents"
 * and the ".vst3" suffix. Any mismatch returns the path unchanged.
 */
#include "ModulePath.h"

#include "Paths.h"

namespace platform
{

std::string pluginFileForModule(const std::string& modulePath)
{
    // .../X.vst3/Contents/<arch>/X.so: three separators from the end lead to the bundle.
    const auto binarySlash = lastPathSeparator(modulePath);
    // A separator at position 0 would make `binarySlash - 1` wrap, so such a path is returned as
    // it is.
    if (binarySlash == std::string::npos || binarySlash == 0)
        return modulePath;
    const auto archSlash = lastPathSeparator(modulePath, binarySlash - 1);
    if (archSlash == std::string::npos || archSlash == 0)
        return modulePath;
    const auto contentsSlash = lastPathSeparator(modulePath, archSlash - 1);
    if (contentsSlash == std::string::npos)
        return modulePath;

    // Checks the component between the last two separators found. Example:
    // "/D/X.vst3/Contents/x86_64-linux/X.so" gives bundle "/D/X.vst3".
    if (modulePath.compare(contentsSlash + 1, archSlash - contentsSlash - 1, "Contents") != 0)
        return modulePath;

    const std::string bundle = modulePath.substr(0, contentsSlash);
    const std::string suffix = ".vst3";
    if (bundle.size() <= suffix.size() || bundle.compare(bundle.size() - suffix.size(), suffix.size(), suffix) != 0)
        return modulePath;
    return bundle;
}

} // namespace platform
