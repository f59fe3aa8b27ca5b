# The library tree pane's windows: the pane with its tree, the folder dialogs, and a demo that
# docks the pane beside the library view.
add_library(tresora_treepane_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProjectView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XIdleSource.cpp
)
# The X server's idle time: the screen-saver extension (libxss-dev).
target_link_libraries(tresora_treepane_ui PUBLIC tresora_mainview_ui Xss X11)

# Not installed: the pane docked beside a stand-in list, and the folder dialogs (README.md).
if(TRESORA_BUILD_DEMOS)
  add_executable(tresora_treepane_demo ${CMAKE_CURRENT_LIST_DIR}/demo/TreePaneDemo.cpp)
  target_link_libraries(tresora_treepane_demo PRIVATE tresora_treepane_ui)
endif()
