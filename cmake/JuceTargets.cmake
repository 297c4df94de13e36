# juce_headers: the JUCE module headers with the definitions a JUCE module build uses, and no
# module sources. The engine compiles against it so that it carries no copy of JUCE of its own.
add_library(juce_headers INTERFACE)
target_include_directories(juce_headers INTERFACE ${JUCE_MODULES_DIR})
target_compile_definitions(juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_STANDALONE_APPLICATION=0)

# Options every JUCE build of ours uses: Debian's package strips the bundled codecs and libraries.
set(SAMPLER_JUCE_DEFINITIONS
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1)

# The image codecs and zlib come from the system; JUCE draws text with FreeType and Fontconfig on
# Linux and with the system's own fonts on Windows.
find_package(PkgConfig REQUIRED)
set(system_libraries libpng libjpeg zlib)
if(NOT WIN32)
    list(APPEND system_libraries freetype2 fontconfig)
endif()
pkg_check_modules(SAMPLER_SYSTEM_LIBS REQUIRED IMPORTED_TARGET ${system_libraries})

# juce_runtime: the JUCE modules the engine needs at run time, compiled once for the programs that
# link the engine without a plug-in wrapper (tests, benchmarks, fuzz targets).
add_library(juce_runtime STATIC)
target_link_libraries(juce_runtime
    PRIVATE juce::juce_core juce::juce_audio_basics
    PUBLIC juce::juce_recommended_config_flags Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(juce_runtime PUBLIC ${SAMPLER_JUCE_DEFINITIONS} JUCE_STANDALONE_APPLICATION=0)
target_compile_definitions(juce_runtime INTERFACE $<TARGET_PROPERTY:juce_runtime,COMPILE_DEFINITIONS>)
target_include_directories(juce_runtime INTERFACE $<TARGET_PROPERTY:juce_runtime,INCLUDE_DIRECTORIES>)

# juce_gui_headers: the JUCE module headers the editor compiles against (the GUI modules and the
# processor module its editor class derives from), with the definitions the plug-ins use, and no module
# sources: the plug-ins bring their own JUCE, the editor tests juce_gui_runtime.
add_library(juce_gui_headers INTERFACE)
target_link_libraries(juce_gui_headers INTERFACE juce_headers)
target_compile_definitions(juce_gui_headers INTERFACE
    ${SAMPLER_JUCE_DEFINITIONS}
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_audio_devices=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1
    JUCE_MODULE_AVAILABLE_juce_audio_utils=1)

# juce_gui_runtime: the JUCE modules the editor needs at run time, for programs that use it without a
# plug-in wrapper (the editor tests and fuzz targets). It holds everything juce_runtime holds, so a
# program links one or the other.
add_library(juce_gui_runtime STATIC EXCLUDE_FROM_ALL)
target_link_libraries(juce_gui_runtime
    PRIVATE juce::juce_audio_utils
    PUBLIC juce::juce_recommended_config_flags PkgConfig::SAMPLER_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(juce_gui_runtime PUBLIC
    ${SAMPLER_JUCE_DEFINITIONS} JUCE_STANDALONE_APPLICATION=0 JUCE_MODAL_LOOPS_PERMITTED=0)
target_compile_definitions(juce_gui_runtime INTERFACE $<TARGET_PROPERTY:juce_gui_runtime,COMPILE_DEFINITIONS>)
target_include_directories(juce_gui_runtime INTERFACE $<TARGET_PROPERTY:juce_gui_runtime,INCLUDE_DIRECTORIES>)
