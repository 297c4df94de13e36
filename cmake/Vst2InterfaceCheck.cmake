# Fails the build while JUCE's VST2 wrapper would use one of fst's placeholders instead of a published
# VST 2.4 value. The wrapper's sources are read for every VST2 name they use; a generated source names
# each one against our interface headers, with fst's deprecation of its unknown constants an error.
#
# Sets SAMPLER_VST2_INTERFACE_CHECK_SOURCE (the generated source, which the tests compile against fst's
# own headers to see the check fail) and adds the target vst2_interface_check, built before the VST2
# plug-in.
set(wrapper_sources
    ${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VSTCommon.h
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VSTMidiEventList.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${wrapper_sources})

set(names)
foreach(source IN LISTS wrapper_sources)
    file(READ ${source} text)
    string(REGEX MATCHALL "Vst2::[A-Za-z_][A-Za-z0-9_]*" found "${text}")
    list(APPEND names ${found})
endforeach()
list(REMOVE_DUPLICATES names)
list(FILTER names EXCLUDE REGEX "::JucePlugin_") # JUCE's build settings, not interface names
list(SORT names)
if(NOT "Vst2::kVstPinIsActive" IN_LIST names)
    message(FATAL_ERROR "No VST2 names found in JUCE's VST2 wrapper under ${JUCE_MODULES_DIR}")
endif()

set(VST2_WRAPPER_NAME_CHECKS)
foreach(name IN LISTS names)
    string(APPEND VST2_WRAPPER_NAME_CHECKS "static_assert(isPublished<${name}>(), \"${name}\");\n")
endforeach()
set(SAMPLER_VST2_INTERFACE_CHECK_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/Vst2InterfaceCheck.cpp
    CACHE INTERNAL "Generated check of the VST2 names JUCE's wrapper uses")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Vst2InterfaceCheck.cpp.in ${SAMPLER_VST2_INTERFACE_CHECK_SOURCE} @ONLY)

add_library(vst2_interface_check OBJECT ${SAMPLER_VST2_INTERFACE_CHECK_SOURCE})
target_include_directories(vst2_interface_check PRIVATE ${PROJECT_SOURCE_DIR}/plugin/vst2_sdk)
target_compile_options(vst2_interface_check PRIVATE -Werror=deprecated-declarations -Wno-cpp)
