#pragma once

#include <string>

// Loading a plug-in binary by path: dlopen on Linux, LoadLibraryExW on Windows. Host thread.

// The loaded library, or null with `error` filled. A bare file name means the working directory's file,
// never a search of the system's library path.
void* openSharedLibrary(const std::string& path, std::string& error);

// An exported function of a library from openSharedLibrary, or null.
void* findExportedFunction(void* library, const char* name);
