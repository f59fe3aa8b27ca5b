# Turns files into C++ byte arrays at build time, with a look-up function by name.
#
# tresora_embed_files(<target> HEADER <header> FUNCTION <qualified name> FILES <name> <path> ...)
# adds a generated source to <target> that defines
#     std::string_view <qualified name>(std::string_view name)
# (declared in <header>), returning the bytes of the file embedded under that name, or an
# empty view for a name that is not there. Each file is rebuilt into the source when it changes.

set(TRESORA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: SPEC names a file that sets EMBED_HEADER, EMBED_FUNCTION, EMBED_NAMES and
  # EMBED_PATHS; OUT is the source to write.
  include(${SPEC})
  set(body "// Generated at build time from the embedded resource files; do not edit.\n")
  string(APPEND body "#include \"${EMBED_HEADER}\"\n\n#include <cstddef>\n#include <string_view>\n\nnamespace {\n")
  set(table "")
  list(LENGTH EMBED_NAMES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET EMBED_NAMES ${i} name)
    list(GET EMBED_PATHS ${i} path)
    file(READ ${path} hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
    # Break the array into lines of 32 bytes to keep the compiler's input sane.
    string(REGEX REPLACE "(('[^']*',){32})" "\\1\n" hex "${hex}")
    string(APPEND body "const char data${i}[] = {\n${hex}'\\0'};\n")
    string(APPEND table "    {\"${name}\", data${i}, ${size}},\n")
  endforeach()
  string(APPEND body "struct Entry { std::string_view name; const char* data; std::size_t size; };\n")
  string(APPEND body "const Entry entries[] = {\n${table}};\n}  // namespace\n\n")
  string(APPEND body "std::string_view ${EMBED_FUNCTION}(std::string_view name) {\n")
  string(APPEND body "    for (const Entry& e : entries)\n")
  string(APPEND body "        if (e.name == name) return std::string_view(e.data, e.size);\n")
  string(APPEND body "    return {};\n}\n")
  file(WRITE ${OUT}.tmp "${body}")
  file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}.tmp)
  return()
endif()

function(tresora_embed_files target)
  cmake_parse_arguments(E "" "HEADER;FUNCTION" "FILES" ${ARGN})
  set(names "")
  set(paths "")
  set(depends "")
  list(LENGTH E_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET E_FILES ${i} name)
    list(GET E_FILES ${j} path)
    get_filename_component(path ${path} ABSOLUTE)
    list(APPEND names ${name})
    list(APPEND paths ${path})
    list(APPEND depends ${path})
  endforeach()
  string(MAKE_C_IDENTIFIER "${E_FUNCTION}" stem)
  set(spec ${CMAKE_CURRENT_BINARY_DIR}/${stem}.embed.cmake)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}.embed.cpp)
  file(WRITE ${spec}.tmp "set(EMBED_HEADER \"${E_HEADER}\")\nset(EMBED_FUNCTION \"${E_FUNCTION}\")\nset(EMBED_NAMES \"${names}\")\nset(EMBED_PATHS \"${paths}\")\n")
  file(COPY_FILE ${spec}.tmp ${spec} ONLY_IF_DIFFERENT)
  file(REMOVE ${spec}.tmp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSPEC=${spec} -DOUT=${out} -P ${TRESORA_EMBED_SCRIPT}
    DEPENDS ${depends} ${spec} ${TRESORA_EMBED_SCRIPT}
    COMMENT "Embedding resources for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
