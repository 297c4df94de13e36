# vst2_interface: the VST2 interface headers of Debian's fst-dev package. A cross compiler must not
# search the build machine's /usr/include (glibc's headers are there), so for Windows only the fst
# folder is copied into the build tree.
add_library(vst2_interface INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(vst2_include ${CMAKE_BINARY_DIR}/vst2-interface)
    file(COPY /usr/include/pluginterfaces/fst DESTINATION ${vst2_include}/pluginterfaces)
    target_include_directories(vst2_interface SYSTEM INTERFACE ${vst2_include})
endif()
