#pragma once

#include <string>

namespace platform
{

// How this system spells paths. Any thread.

// The separator this system writes between folders.
#if defined(_WIN32)
constexpr char preferredSeparator = '\\';
#else
constexpr char preferredSeparator = '/';
#endif

// The characters that separate folders: '/' on Linux; '\\' and '/' on Windows.
#if defined(_WIN32)
inline constexpr char pathSeparators[] = "\\/";
#else
inline constexpr char pathSeparators[] = "/";
#endif

// Whether the character is one of pathSeparators.
bool isPathSeparator(char c);

// Position of the last separator at or before `before`, or std::string::npos.
std::string::size_type lastPathSeparator(const std::string& path,
                                         std::string::size_type before = std::string::npos);

// Whether the path names a file by itself, without a working directory: on Linux it begins with one
// '/' (two separators are left to the system's interpretation, so they are not taken); on Windows
// it begins with a drive ("C:\", "C:/") or names a share ("\\server\share\...", either separator).
// Device namespaces ("\\.\", "\\?\") and drive-relative forms ("C:x", "\x") are not taken.
bool isAbsolutePath(const std::string& path);

} // namespace platform
