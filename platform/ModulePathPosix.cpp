#include "ModulePath.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform
{

std::string modulePathContaining(const void* codeAddress)
{
    Dl_info info {};
    if (::dladdr(codeAddress, &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::string path = info.dli_fname;
    if (path.empty() || path.front() == '/')
        return path;

    // A module found through a relative path: make it absolute once, here, rather than letting
    // callers resolve it against whatever the working directory is later.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;

    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return result->pw_dir;
    return {};
}

} // namespace platform
