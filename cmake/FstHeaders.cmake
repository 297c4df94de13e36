# fst_headers: the VST2 interface headers of Debian's fst-dev package. A cross compiler must not
# search the build machine's /usr/include (glibc's headers are there), so for Windows only the fst
# folder is copied into the build tree.
add_library(fst_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(fst_include ${CMAKE_BINARY_DIR}/fst-include)
    file(COPY /usr/include/pluginterfaces/fst DESTINATION ${fst_include}/pluginterfaces)
    target_include_directories(fst_headers SYSTEM INTERFACE ${fst_include})
endif()
