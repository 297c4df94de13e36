cmake_minimum_required(VERSION 3.22)
# Fails when a Windows binary imports a DLL that Windows does not ship: the plug-ins and the host run
# on a bare Windows installation, with the C and C++ runtimes and the thread library linked in.
# Arguments: -DOBJDUMP= -DBINARY=
foreach(argument OBJDUMP BINARY)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" RESULT_VARIABLE result OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${BINARY}: ${errors}")
endif()

# Windows' own libraries (and, from Windows 8 on, its API sets "api-ms-win-...").
set(windows_libraries
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dcomp dwmapi dwrite dxgi gdi32 imm32 kernel32
    msvcrt ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uxtheme version winhttp
    wininet winmm ws2_32 wsock32)

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
    message(FATAL_ERROR "no import table found in ${BINARY}")
endif()
set(foreign "")
foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" library "${line}")
    string(STRIP "${library}" library)
    string(TOLOWER "${library}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    message("imports ${library}")
    if(NOT name MATCHES "^api-ms-win-" AND NOT name IN_LIST windows_libraries)
        list(APPEND foreign "${library}")
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "${BINARY} imports DLLs that Windows does not ship: ${foreign}")
endif()
