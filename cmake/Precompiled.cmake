# Precompiled headers. Every test parses GoogleTest and much of the standard library, and every
# window parses wxWidgets: compiled once per build folder instead of once per file, they take
# a large part out of a clean build, and the CI's three builds are clean ones.
#
# GCC takes a precompiled header only with the flags it was made with (position-independent
# code for a library or for an executable, optimisation, debug information, sanitizers, the
# macros wxWidgets defines) and otherwise parses the headers again (-Winvalid-pch says so). So
# each kind has a donor target, made in the folder and of the type of the targets that reuse
# its header, linking what they link. tresora_precompile_headers() runs once every target
# exists: it gives each test program (tresora_add_test) and each library the donor of its
# kind.
option(TRESORA_PCH "Precompile the headers most files include" ON)

set(TRESORA_PCH_STD <algorithm> <filesystem> <fstream> <functional> <map> <memory> <set>
  <sstream> <string> <thread> <vector>)

# tresora_pch_donor(<name> EXECUTABLE|LIBRARY HEADERS <header>... LIBS <target>...)
# A target built only for its precompiled header, in the current folder.
function(tresora_pch_donor name kind)
  if(NOT TRESORA_PCH)
    return()
  endif()
  cmake_parse_arguments(D "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(kind STREQUAL "EXECUTABLE")
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "int ${name}_symbol;\n")
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
  endif()
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  target_precompile_headers(${name} PRIVATE ${D_HEADERS})
endfunction()

# True in <out> when <target> links <library>, directly or through what it links.
function(tresora_links_library target library out)
  set(queue ${target})
  set(seen "")
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL library)
      set(found TRUE)
      break()
    endif()
    set(links "")
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tresora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    tresora_targets_below(${folder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Run from the top folder after every area and the tests are added.
function(tresora_precompile_headers)
  if(NOT TRESORA_PCH)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY TRESORA_PCH_TESTS)
  foreach(test ${tests})
    tresora_links_library(${test} tresora_wx windowed)
    if(windowed)
      target_precompile_headers(${test} REUSE_FROM tresora_pch_test_wx)
    else()
      target_precompile_headers(${test} REUSE_FROM tresora_pch_test)
    endif()
  endforeach()
  # The libraries: those of windows take the wx header, the others the standard library's. A
  # single file gains nothing from a shared header it waits for.
  tresora_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(NOT type MATCHES "^(STATIC|SHARED)_LIBRARY$" OR count LESS 2
       OR folder MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    tresora_links_library(${target} tresora_wx windowed)
    if(windowed)
      target_precompile_headers(${target} REUSE_FROM tresora_pch_windows)
    else()
      target_precompile_headers(${target} REUSE_FROM tresora_pch_library)
    endif()
  endforeach()
endfunction()
