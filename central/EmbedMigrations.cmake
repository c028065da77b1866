# Writes OUTPUT, a C++ source that holds the migrations FILES (a list of
# paths named NNNN_name.sql, numbered 1, 2, … in order) as byte arrays, and
# CentralMigrations() over them. Run by the build whenever one changes.
set(arrays "")
set(entries "")
set(expected 1)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME_WE)
  if(NOT name MATCHES "^([0-9][0-9][0-9][0-9])_[a-z0-9_]+$")
    message(FATAL_ERROR "${file}: a migration is named NNNN_name.sql")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  if(NOT version EQUAL expected)
    message(FATAL_ERROR "${file}: migration ${expected} was expected next")
  endif()
  math(EXPR expected "${expected} + 1")
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const char kMigration${version}[] = {\n    ${bytes}};\n")
  string(APPEND entries "    {${version}, \"${name}\", std::string_view(kMigration${version}, ${size})},\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from central/migrations by central/EmbedMigrations.cmake.
#include \"central/CentralSchema.h\"

namespace {

${arrays}
const TCentralMigration kMigrations[] = {
${entries}};

} // namespace

std::span<const TCentralMigration> CentralMigrations()
{
    return kMigrations;
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
