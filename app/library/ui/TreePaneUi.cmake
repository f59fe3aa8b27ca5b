# The library tree pane's windows: the pane with its tree, the folder dialogs, and a demo that
# docks the pane beside the library view.
add_library(tresora_treepane_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProjectView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderDialogs.cpp
)
target_link_libraries(tresora_treepane_ui PUBLIC tresora_mainview_ui)
