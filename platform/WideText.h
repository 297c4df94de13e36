#pragma once

// Windows only: the platform layer takes UTF-8 paths and hands UTF-16 to Windows.

#include <optional>
#include <string>

namespace platform
{

// UTF-8 to UTF-16; none for text that is not valid UTF-8.
std::optional<std::wstring> toWide(const std::string& utf8);

// UTF-16 to UTF-8; empty for text that is not valid UTF-16.
std::string toUtf8(const std::wstring& wide);

} // namespace platform
