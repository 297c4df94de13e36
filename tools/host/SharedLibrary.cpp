/*
 * Opens a plug-in's shared library and looks up its exported functions through the platform
 * loader: LoadLibraryExW on Windows, dlopen elsewhere. Both return opaque handles, and on failure
 * the library handle is null with `error` filled. A relative path is taken from the current
 * working directory on both platforms.
 */
#include "tools/host/SharedLibrary.h"

#if defined(_WIN32)
#include <juce_core/juce_core.h>

#include <windows.h>
#else
#include <dlfcn.h>
#endif

void* openSharedLibrary(const std::string& path, std::string& error)
{
#if defined(_WIN32)
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    // The DLL's own folder is searched for what it imports, then Windows' folders.
    HMODULE module = ::LoadLibraryExW(file.getFullPathName().toWideCharPointer(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
        error = "cannot load " + path + ": Windows error " + std::to_string(::GetLastError());
    return reinterpret_cast<void*>(module);
#else
    // Without a slash, dlopen would search the library path instead of the current directory, so
    // "plugin.so" becomes "./plugin.so".
    const std::string local = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded later.
    void* handle = ::dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = ::dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    }
    return handle;
#endif
}

void* findExportedFunction(void* library, const char* name)
{
#if defined(_WIN32)
    // Null when the library exports no function of that name.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}
