/*
 * Windows UTF-8/UTF-16 conversion in two passes: the first measures, the second fills a buffer of
 * exactly that size.
 */
#include "WideText.h"

#include <windows.h>

namespace platform
{

std::optional<std::wstring> toWide(const std::string& utf8)
{
    // Empty input returns early; the converter reports zero units for it, which would otherwise
    // read as failure.
    if (utf8.empty())
        return std::wstring();
    const int size = static_cast<int>(utf8.size());
    // Explicit lengths mean no terminator is counted. MB_ERR_INVALID_CHARS turns bad bytes into
    // failure instead of replacement characters.
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units) != units)
        return std::nullopt;
    return wide;
}

std::string toUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // An empty result therefore means either empty or invalid input.
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), bytes, nullptr,
                              nullptr) != bytes)
        return {};
    return utf8;
}

} // namespace platform
