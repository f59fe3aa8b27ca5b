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
target_link_libraries(tresora_treepane_ui PUBLIC tresora_mainview_ui Xss X11
  PkgConfig::TRESORA_TREEPANE_GTK3)

# The folder images: one strip of 145 per DPI class (make-view-artwork.py draws them).
include(${PROJECT_SOURCE_DIR}/core/ui/EmbedFiles.cmake)
tresora_embed_files(tresora_treepane_ui
  HEADER app/library/ui/TreePaneResources.h
  FUNCTION Tresora::UI::FindTreePaneResource
  FILES
    tree-16x19.png ${CMAKE_CURRENT_LIST_DIR}/resources/tree-16x19.png
    tree-20x23.png ${CMAKE_CURRENT_LIST_DIR}/resources/tree-20x23.png
    tree-20x20.png ${CMAKE_CURRENT_LIST_DIR}/resources/tree-20x20.png
)

# Not installed: the pane docked beside a stand-in list, and the folder dialogs (README.md).
if(TRESORA_BUILD_DEMOS)
  add_executable(tresora_treepane_demo ${CMAKE_CURRENT_LIST_DIR}/demo/TreePaneDemo.cpp)
  target_link_libraries(tresora_treepane_demo PRIVATE tresora_treepane_ui)
endif()
