# The demo's pieces end to end, as scripts/demo.sh runs them, in a private home folder: the VST3 is
# installed, the demo instrument written into its default instrument folder, the phrase rendered by the
# headless host, and the rendering must not be silent; on an X display (the test script gives one) the
# editor's picture of the player is saved as well.
# Arguments: -DHOST= -DBUNDLE= -DMAKE_DEMO= -DWAV_LEVEL= -DWORK=
foreach(argument HOST BUNDLE MAKE_DEMO WAV_LEVEL WORK)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

set(product "QUILTON Zezuduv v1")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home/.vst3/${product}.instruments")
file(COPY "${BUNDLE}" DESTINATION "${WORK}/home/.vst3")

function(run)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${WORK}/home" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
    message("${output}${errors}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

run("${MAKE_DEMO}" "${WORK}/home/.vst3/${product}.instruments/Demo.zrk" "${WORK}/demo.mid")
run("${HOST}" --plugin "${WORK}/home/.vst3/${product}.vst3" --settle 3 --midi "${WORK}/demo.mid"
    --seconds 16 --render "${WORK}/demo.wav")
run("${WAV_LEVEL}" "${WORK}/demo.wav" -40)
if(DEFINED ENV{DISPLAY})
    run("${HOST}" --plugin "${WORK}/home/.vst3/${product}.vst3" --editor-picture "${WORK}/player.png"
        --editor-size 593x242 --editor-seconds 60)
    if(NOT EXISTS "${WORK}/player.png")
        message(FATAL_ERROR "no player picture")
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
