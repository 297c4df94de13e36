#include "ModulePath.h"

#include "WideText.h"

#include <windows.h>

#include <shlobj.h>

namespace platform
{
namespace
{
std::string shellFolder(int folderId)
{
    wchar_t path[MAX_PATH]{};
    if (!::SHGetSpecialFolderPathW(nullptr, path, folderId, FALSE))
        return {};
    return toUtf8(path);
}
} // namespace

std::string modulePathContaining(const void* codeAddress)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(codeAddress), &module))
        return {};

    // The wide form, grown until the name fits: the path goes on in UTF-8, and a folder name outside
    // the ANSI code page or longer than MAX_PATH must not be cut or mangled.
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
        {
            path.resize(length);
            return toUtf8(path);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::string homeFolder()
{
    return shellFolder(CSIDL_PROFILE);
}

std::string applicationDataFolder()
{
    return shellFolder(CSIDL_APPDATA);
}

} // namespace platform
