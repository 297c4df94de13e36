# cmake -DOUTPUT=file.cpp -DHEADER=header.h -DNAMESPACE=ns -DFOLDER=dir -DNAMES="a;b" -P EmbedFiles.cmake
# Writes a source file that defines, for each NAME, `const ns::Picture ns::NAME` holding the bytes of
# FOLDER/NAME.png.
set(content "// Generated from the files in ${FOLDER}; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE}\n{\nnamespace\n{\n")
foreach(name IN LISTS NAMES)
    file(READ "${FOLDER}/${name}.png" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND content "const unsigned char ${name}Bytes[${size}] = {\n${bytes}};\n")
endforeach()
string(APPEND content "} // namespace\n\n")
foreach(name IN LISTS NAMES)
    string(APPEND content "const Picture ${name}{${name}Bytes, sizeof(${name}Bytes)};\n")
endforeach()
string(APPEND content "} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${content}")
