cmake_minimum_required(VERSION 3.22)
# One plug-in format's editor, opened by the Windows host under Wine and by the Linux host on the same
# X display, with the player instrument (write_player_instrument) as the only file in the default folder
# next to the plug-in: compare_editor_pictures must find the two pictures alike.
#
# Arguments: -DWINE= -DWINDOWS_HOST= -DWINDOWS_PLUGIN= -DLINUX_HOST= -DLINUX_PLUGIN= -DWRITE_INSTRUMENT=
#            -DCOMPARE= -DFORMAT=vst3|vst2 -DWORK=
# Environment: WINEPREFIX and DISPLAY, as scripts/test-windows.sh sets them.
foreach(argument WINE WINDOWS_HOST WINDOWS_PLUGIN LINUX_HOST LINUX_PLUGIN WRITE_INSTRUMENT COMPARE FORMAT WORK)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()
if(NOT DEFINED ENV{WINEPREFIX} OR NOT DEFINED ENV{DISPLAY})
    message(FATAL_ERROR "WINEPREFIX or DISPLAY is not set: run the Windows tests through scripts/test-windows.sh")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/RunCommand.cmake)

set(product "QUILTON Zezuduv v1")
# The picture is taken once the player has been built: it then has the default layout's size.
set(picture_options --format ${FORMAT} --editor-size 593x242 --editor-seconds 60)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run(ignored "${WORK}" ${WINE} "${WRITE_INSTRUMENT}" player.zrk)

foreach(side linux windows)
    set(folder "${WORK}/${side}")
    file(MAKE_DIRECTORY "${folder}/plugins/${product}.instruments")
    file(COPY_FILE "${WORK}/player.zrk" "${folder}/plugins/${product}.instruments/Player.zrk")
    if(side STREQUAL "windows")
        file(COPY "${WINDOWS_PLUGIN}" DESTINATION "${folder}/plugins")
        get_filename_component(plugin "${WINDOWS_PLUGIN}" NAME)
        # No instrument folder stored by an earlier run.
        file(GLOB settings "$ENV{WINEPREFIX}/drive_c/users/*/AppData/Roaming/Vorna Sampler Player")
        if(settings)
            file(REMOVE_RECURSE ${settings})
        endif()
        run(output "${folder}" ${WINE} "${WINDOWS_HOST}" --plugin "plugins/${plugin}" ${picture_options}
            --editor-picture windows.png)
    else()
        file(COPY "${LINUX_PLUGIN}" DESTINATION "${folder}/plugins")
        get_filename_component(plugin "${LINUX_PLUGIN}" NAME)
        file(MAKE_DIRECTORY "${folder}/home")
        run(output "${folder}" ${CMAKE_COMMAND} -E env "HOME=${folder}/home"
            "${LINUX_HOST}" --plugin "plugins/${plugin}" ${picture_options} --editor-picture linux.png)
    endif()
endforeach()

run(output "${WORK}" ${WINE} "${COMPARE}" windows/windows.png linux/linux.png)
message("${output}")
file(REMOVE_RECURSE "${WORK}")
