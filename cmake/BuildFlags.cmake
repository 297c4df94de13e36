# Flags every target of ours shares. Float results are specified to the bit in places, so the
# compiler may neither fuse multiply-adds nor relax IEEE semantics.
add_library(sampler_build_flags INTERFACE)
target_compile_options(sampler_build_flags INTERFACE
    -ffp-contract=off
    -fno-fast-math
    -Wall -Wextra
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)

if(SAMPLER_SANITIZE)
    set(sanitize_flags -fsanitize=${SAMPLER_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_compile_options(${sanitize_flags})
    add_link_options(-fsanitize=${SAMPLER_SANITIZE})
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
