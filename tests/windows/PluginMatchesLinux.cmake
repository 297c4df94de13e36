cmake_minimum_required(VERSION 3.22)
# One plug-in format of the Windows build, loaded by the Windows host under Wine, against the same
# format of the Linux build loaded by the Linux host: the host's report and the renders of a fixed
# note list, with the demo instrument and with a damaged copy of it, must be equal byte for byte.
# The demo tool must write the same instrument on both systems.
#
# Arguments: -DWINE= -DWINDOWS_HOST= -DWINDOWS_PLUGIN= -DWINDOWS_MAKE_DEMO= -DLINUX_HOST= -DLINUX_PLUGIN=
#            -DLINUX_MAKE_DEMO= -DFORMAT=vst3|vst2 -DWORK=
# Environment: WINEPREFIX (and DISPLAY), as scripts/test-windows.sh sets them.
foreach(argument WINE WINDOWS_HOST WINDOWS_PLUGIN WINDOWS_MAKE_DEMO LINUX_HOST LINUX_PLUGIN LINUX_MAKE_DEMO
                 FORMAT WORK)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()
if(NOT DEFINED ENV{WINEPREFIX})
    message(FATAL_ERROR "WINEPREFIX is not set: run the Windows tests through scripts/test-windows.sh")
endif()

set(product "QUILTON Zezuduv v1")
# Notes start well after the instrument has loaded (--settle) and overlap, so that voices, the
# effects and the aux outputs all take part.
set(notes "C4:100:0.05:0.6,E4:90:0.3:0.6,G4:110:0.55:1.2,C5:80:1.05:0.8,A3:127:1.5:0.5,C2:60:1.6:0.9")
set(host_options --format ${FORMAT} --report --check-layouts --settle 3 --notes "${notes}" --seconds 3
                 --all-channels --render render.wav)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/RunCommand.cmake)

# The demo instrument, written by the Linux and by the Windows tool.
run(ignored "${WORK}" "${LINUX_MAKE_DEMO}" linux.zrk linux.mid)
run(ignored "${WORK}" ${WINE} "${WINDOWS_MAKE_DEMO}" windows.zrk windows.mid)
foreach(kind zrk mid)
    file(SHA256 "${WORK}/linux.${kind}" linux_hash)
    file(SHA256 "${WORK}/windows.${kind}" windows_hash)
    if(NOT linux_hash STREQUAL windows_hash)
        message(FATAL_ERROR "the Windows demo tool wrote another .${kind} file than the Linux one (${WORK})")
    endif()
endforeach()

# The damaged copy: the file ends with the last zone's 608-byte record, whose first 100 bytes become
# 0xFF (each field there reads as -1 or NaN). It still loads and
# sounds, with that zone's record taken apart by the engine's checks.
file(COPY_FILE "${WORK}/linux.zrk" "${WORK}/damaged.zrk")
file(SIZE "${WORK}/damaged.zrk" size)
math(EXPR record "${size} - 608")
run(ignored "${WORK}" sh -c "head -c 100 /dev/zero | tr '\\0' '\\377' | dd of=damaged.zrk bs=1 seek=${record} conv=notrunc status=none")

# render(<side> <instrument>): loads the plug-in with the instrument as the only file in its default
# folder, in a fresh settings file, and leaves the host's output (without the render's file name) in
# `report` and the render's hash in `render`.
macro(render side instrument)
    set(folder "${WORK}/${side}-${instrument}")
    file(MAKE_DIRECTORY "${folder}/plugins/${product}.instruments")
    file(COPY_FILE "${WORK}/${instrument}.zrk" "${folder}/plugins/${product}.instruments/Demo.zrk")
    if(side STREQUAL "windows")
        file(COPY "${WINDOWS_PLUGIN}" DESTINATION "${folder}/plugins")
        get_filename_component(plugin "${WINDOWS_PLUGIN}" NAME)
        set(settings_folder "$ENV{WINEPREFIX}/drive_c/users/*/AppData/Roaming/Vorna Sampler Player")
        file(GLOB settings "${settings_folder}")
        file(REMOVE_RECURSE ${settings})
        run(output "${folder}" ${WINE} "${WINDOWS_HOST}" --plugin "plugins/${plugin}" ${host_options})
        # The scan found the instrument in the folder next to the plug-in file and stored that folder
        # in the settings file, which lies in the user's roaming application-data folder.
        file(GLOB settings "${settings_folder}/pluginsettings.xml")
        set(settings_text "")
        if(settings)
            file(READ "${settings}" settings_text)
        endif()
        if(NOT settings_text MATCHES "\\\\plugins\\\\${product}\\.instruments\"")
            message(FATAL_ERROR "no instrument folder next to the plug-in in ${settings_folder}/pluginsettings.xml:\n"
                                "${settings_text}")
        endif()
    else()
        file(COPY "${LINUX_PLUGIN}" DESTINATION "${folder}/plugins")
        get_filename_component(plugin "${LINUX_PLUGIN}" NAME)
        file(MAKE_DIRECTORY "${folder}/home")
        run(output "${folder}" ${CMAKE_COMMAND} -E env "HOME=${folder}/home"
            "${LINUX_HOST}" --plugin "plugins/${plugin}" ${host_options})
    endif()
    string(REGEX REPLACE "render-file: [^\n]*\n" "" report "${output}")
    file(SHA256 "${folder}/render.wav" render)
endmacro()

foreach(instrument linux damaged)
    render(linux ${instrument})
    set(linux_report "${report}")
    set(linux_render "${render}")
    render(windows ${instrument})
    if(NOT report STREQUAL linux_report)
        message(FATAL_ERROR "with ${instrument}.zrk the Windows host reports\n${report}\nthe Linux host\n${linux_report}")
    endif()
    if(NOT render STREQUAL linux_render)
        message(FATAL_ERROR "with ${instrument}.zrk the Windows render differs from the Linux render; "
                            "both are in ${WORK}\n${report}")
    endif()
    string(REGEX MATCH "render-peak: [^\n]*" peak "${report}")
    message("${instrument}.zrk: equal reports and renders (${peak})")
    if(instrument STREQUAL "linux" AND peak MATCHES "render-peak: 0\n?$")
        message(FATAL_ERROR "the demo instrument rendered silence: it did not load in time\n${report}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
