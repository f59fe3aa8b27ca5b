# Pictures are drawn once, as SVG, and rendered at build time with rsvg-convert to the sizes
# each use needs.
#
# tresora_svg_picture(<var> SOURCE <file.svg> SIZE <w>[x<h>] OUTPUT <name.png>)
#   renders one SVG to <name.png> (w x h pixels; square when only w is given) in the current
#   binary folder and sets <var> to its path.
# tresora_svg_strip(<var> SIZE <s>[x<h>] OUTPUT <name.png> SOURCES <a.svg>|- ...)
#   renders the SVGs side by side, each s x s, into one strip (picture i at x = i * s); a "-"
#   leaves its place empty. With a height h taller than s each cell is s x h, the picture
#   s x s in its middle (image lists whose cells are taller than their pictures). Ids inside
#   each source are prefixed with its file's name, so the sources need not keep their ids
#   apart.
#
# tresora_svg_pictures(<var> DIR <folder> PICTURES <name>:<svg>:<size> ...)
#   renders <folder>/<svg>.svg to <name>.png at <size> (as tresora_svg_picture) and to
#   <name>@2x.png at twice that size, for a display that draws each pixel as two, for each
#   entry and appends "<name>.png <path>" pairs to <var>, as tresora_embed_files takes them; one
#   drawing shown at two sizes is two entries with the same <svg>.
#
# All add a custom command; list the PNG among the files of tresora_embed_files (or another
# rule of the same folder) so that it is built.

set(TRESORA_RENDER_SVG_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: writes the strip's SVG. OUT, SIZE and SOURCES (separated by '|') are given.
  string(REPLACE "|" ";" sources "${SOURCES}")
  list(LENGTH sources count)
  if(SIZE MATCHES "^([0-9]+)x([0-9]+)$")
    set(SIZE ${CMAKE_MATCH_1})
    set(height ${CMAKE_MATCH_2})
  else()
    set(height ${SIZE})
  endif()
  math(EXPR top "(${height} - ${SIZE} + 1) / 2")
  math(EXPR width "${count} * ${SIZE}")
  set(body "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"${width}\" height=\"${height}\">\n")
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
      string(APPEND body "<svg x=\"${x}\" y=\"${top}\" width=\"${SIZE}\" height=\"${SIZE}\" ${viewbox}>${inner}</svg>\n")
    endif()
    math(EXPR x "${x} + ${SIZE}")
  endforeach()
  string(APPEND body "</svg>\n")
  file(WRITE "${OUT}" "${body}")
  return()
endif()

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

function(tresora_svg_pictures var)
  cmake_parse_arguments(P "" "DIR" "PICTURES" ${ARGN})
  set(files ${${var}})
  foreach(entry IN LISTS P_PICTURES)
    string(REPLACE ":" ";" parts ${entry})
    list(LENGTH parts count)
    if(NOT count EQUAL 3)
      message(FATAL_ERROR "tresora_svg_pictures: ${entry} is not <name>:<svg>:<size>")
    endif()
    list(GET parts 0 name)
    list(GET parts 1 source)
    list(GET parts 2 size)
    tresora_svg_picture(png SOURCE ${P_DIR}/${source}.svg SIZE ${size} OUTPUT ${name}.png)
    list(APPEND files ${name}.png ${png})
    if(size MATCHES "^([0-9]+)x([0-9]+)$")
      math(EXPR w "${CMAKE_MATCH_1} * 2")
      math(EXPR h "${CMAKE_MATCH_2} * 2")
      set(double ${w}x${h})
    else()
      math(EXPR double "${size} * 2")
    endif()
    tresora_svg_picture(png SOURCE ${P_DIR}/${source}.svg SIZE ${double} OUTPUT ${name}@2x.png)
    list(APPEND files ${name}@2x.png ${png})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
