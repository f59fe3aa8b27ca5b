# Pictures are drawn once, as SVG, and rendered at build time with rsvg-convert to the sizes
# each use needs.
#
# tresora_svg_picture(<var> SOURCE <file.svg> SIZE <w>[x<h>] OUTPUT <name.png>)
#   renders one SVG to <name.png> (w x h pixels; square when only w is given) in the current
#   binary folder and sets <var> to its path.
# tresora_svg_strip(<var> SIZE <s> OUTPUT <name.png> SOURCES <a.svg>|- ...)
#   renders the SVGs side by side, each s x s, into one strip (picture i at x = i * s); a "-"
#   leaves its place empty. Ids inside each source are prefixed with its file's name, so the
#   sources need not keep their ids apart.
#
# Both add a custom command; list the PNG among the files of tresora_embed_files (or another
# rule of the same folder) so that it is built.

set(TRESORA_RENDER_SVG_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: writes the strip's SVG. OUT, SIZE and SOURCES (separated by '|') are given.
  string(REPLACE "|" ";" sources "${SOURCES}")
  list(LENGTH sources count)
  math(EXPR width "${count} * ${SIZE}")
  set(body "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"${width}\" height=\"${SIZE}\">\n")
  set(x 0)
  foreach(src IN LISTS sources)
    if(NOT src STREQUAL "-")
      file(READ "${src}" text)
      get_filename_component(stem "${src}" NAME_WE)
      string(MAKE_C_IDENTIFIER "${stem}" stem)
      string(REGEX MATCH "<svg[^>]*>" root "${text}")
      if(NOT root)
        message(FATAL_ERROR "${src}: no <svg> element")
      endif()
      string(REGEX MATCH "viewBox=\"[^\"]*\"" viewbox "${root}")
      if(NOT viewbox)
        message(FATAL_ERROR "${src}: the <svg> element needs a viewBox")
      endif()
      string(FIND "${text}" "${root}" start)
      string(LENGTH "${root}" rootlen)
      math(EXPR start "${start} + ${rootlen}")
      string(FIND "${text}" "</svg>" end REVERSE)
      math(EXPR len "${end} - ${start}")
      string(SUBSTRING "${text}" ${start} ${len} inner)
      string(REGEX REPLACE "id=\"([^\"]+)\"" "id=\"${stem}-\\1\"" inner "${inner}")
      string(REGEX REPLACE "url\\(#([^)]+)\\)" "url(#${stem}-\\1)" inner "${inner}")
      string(REGEX REPLACE "href=\"#([^\"]+)\"" "href=\"#${stem}-\\1\"" inner "${inner}")
      string(APPEND body "<svg x=\"${x}\" y=\"0\" width=\"${SIZE}\" height=\"${SIZE}\" ${viewbox}>${inner}</svg>\n")
    endif()
    math(EXPR x "${x} + ${SIZE}")
  endforeach()
  string(APPEND body "</svg>\n")
  file(WRITE "${OUT}" "${body}")
  return()
endif()

find_program(TRESORA_RSVG_CONVERT rsvg-convert REQUIRED)

function(tresora_svg_picture var)
  cmake_parse_arguments(P "" "SOURCE;SIZE;OUTPUT" "" ${ARGN})
  if(P_SIZE MATCHES "^([0-9]+)x([0-9]+)$")
    set(w ${CMAKE_MATCH_1})
    set(h ${CMAKE_MATCH_2})
  else()
    set(w ${P_SIZE})
    set(h ${P_SIZE})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/pictures/${P_OUTPUT})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/pictures
    COMMAND ${TRESORA_RSVG_CONVERT} -w ${w} -h ${h} -o ${out} ${P_SOURCE}
    DEPENDS ${P_SOURCE}
    COMMENT "Rendering ${P_OUTPUT}"
    VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

function(tresora_svg_strip var)
  cmake_parse_arguments(P "" "SIZE;OUTPUT" "SOURCES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/pictures/${P_OUTPUT})
  set(svg ${out}.svg)
  set(deps "")
  foreach(src IN LISTS P_SOURCES)
    if(NOT src STREQUAL "-")
      list(APPEND deps ${src})
    endif()
  endforeach()
  list(JOIN P_SOURCES "|" joined)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/pictures
    COMMAND ${CMAKE_COMMAND} -DOUT=${svg} -DSIZE=${P_SIZE} "-DSOURCES=${joined}"
            -P ${TRESORA_RENDER_SVG_SCRIPT}
    COMMAND ${TRESORA_RSVG_CONVERT} -o ${out} ${svg}
    DEPENDS ${deps} ${TRESORA_RENDER_SVG_SCRIPT}
    COMMENT "Rendering ${P_OUTPUT}"
    VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()
