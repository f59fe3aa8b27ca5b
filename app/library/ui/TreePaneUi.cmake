# The library tree pane's windows: the pane with its tree, the folder dialogs, and a demo that
# docks the pane beside the library view.
add_library(tresora_treepane_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProjectView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XIdleSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowLock.cpp
)
# The X server's idle time: the screen-saver extension (libxss-dev); GTK for the native
# message boxes that the lock cancels.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TRESORA_TREEPANE_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(tresora_treepane_ui PUBLIC tresora_mainview_ui tresora_cloud_pane_ui Xss X11
  PkgConfig::TRESORA_TREEPANE_GTK3)

# The folder images: one strip of 145 per DPI class. The fixed places: 0 Home, 2 Favourites,
# 3 Documents, 121, 123 and 124 the cloud services' own nodes, 142 a cloud folder, 143 a hidden
# folder, 144 the "Cloud Providers" root. Every other place, from 1 on, is a folder the user may
# pick: each drawing of resources/svg/tree/folder-*.svg.in in each colour, colours first.
include(${PROJECT_SOURCE_DIR}/core/ui/EmbedFiles.cmake)
set(tree_svg ${CMAKE_CURRENT_LIST_DIR}/resources/svg)
set(tree_colours
  # name front back edge mark
  "blue #62a0ea #1c71d8 #1a5fb4 #1a5fb4" "green #57e389 #33d17a #26a269 #26a269"
  "yellow #f8e45c #f6d32d #e5a50a #c64600" "orange #ffa348 #ff7800 #c64600 #c64600"
  "red #f66151 #e01b24 #a51d2d #a51d2d" "purple #c061cb #9141ac #613583 #613583"
  "grey #deddda #9a9996 #5e5c64 #5e5c64" "slate #77767b #5e5c64 #3d3846 #ffffff")
set(user_folders "")
foreach(kind plain star heart music pictures document lock key mail download done person work
    code settings book flag)
  foreach(colour IN LISTS tree_colours)
    string(REPLACE " " ";" colour "${colour}")
    list(GET colour 0 COLOUR)
    list(GET colour 1 FRONT)
    list(GET colour 2 BACK)
    list(GET colour 3 EDGE)
    list(GET colour 4 MARK)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/pictures/tree/folder-${kind}-${COLOUR}.svg)
    configure_file(${tree_svg}/tree/folder-${kind}.svg.in ${folder} @ONLY)
    list(APPEND user_folders ${folder})
  endforeach()
endforeach()
set(fixed_places
  0 ${tree_svg}/tree/home.svg 2 ${tree_svg}/tree/favourites.svg 3 ${tree_svg}/tree/documents.svg
  121 ${tree_svg}/cloud-onedrive.svg 123 ${tree_svg}/cloud-dropbox.svg
  124 ${tree_svg}/cloud-google-drive.svg 142 ${tree_svg}/tree/cloud-folder.svg
  143 ${tree_svg}/tree/hidden-folder.svg 144 ${tree_svg}/cloud.svg)
set(tree_sources "")
foreach(i RANGE 144)
  list(FIND fixed_places ${i} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET fixed_places ${at} source)
  else()
    list(POP_FRONT user_folders source)
  endif()
  list(APPEND tree_sources ${source})
endforeach()
set(tree_files "")
foreach(size 16x19 20x23 20x20)
  tresora_svg_strip(strip SIZE ${size} OUTPUT tree-${size}.png SOURCES ${tree_sources})
  list(APPEND tree_files tree-${size}.png ${strip})
endforeach()
tresora_embed_files(tresora_treepane_ui
  HEADER app/library/ui/TreePaneResources.h
  FUNCTION Tresora::UI::FindTreePaneResource
  FILES ${tree_files})
# Not installed: the pane docked beside a stand-in list, and the folder dialogs (README.md).
if(TRESORA_BUILD_DEMOS)
  add_executable(tresora_treepane_demo ${CMAKE_CURRENT_LIST_DIR}/demo/TreePaneDemo.cpp)
  target_link_libraries(tresora_treepane_demo PRIVATE tresora_treepane_ui)
endif()
