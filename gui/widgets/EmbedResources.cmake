# Writes a C++ source that holds text resources as byte arrays.
# -DOUT=<file.cpp> -DENTRIES=<NAME=path;NAME=path...>
set(body "")
set(table "")
set(index 0)
foreach(entry ${ENTRIES})
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  get_filename_component(file_name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kResource${index}[] = {\n${bytes}0x00};\n\n")
  string(APPEND table "    {\"${name}\", \"${file_name}\", kResource${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from resources/ by EmbedResources.cmake; do not edit.
#include \"gui/widgets/TextResource.h\"

namespace {

${body}}  // namespace

const EmbeddedResource kEmbeddedResources[] = {
${table}};
const std::size_t kEmbeddedResourceCount = ${index};
")
# Only a changed file makes dependants rebuild.
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")
