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

# Not installed: the pane docked beside a stand-in list, and the folder dialogs (README.md).
add_executable(tresora_treepane_demo ${CMAKE_CURRENT_LIST_DIR}/demo/TreePaneDemo.cpp)
target_link_libraries(tresora_treepane_demo PRIVATE tresora_treepane_ui)
