# The tree pane's cloud side (no wx): the provider manager over the pane's tree and the library
# view, the watches, the timer's decision and the refresh join tresora_app_library.
target_sources(tresora_app_library PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CloudPane.cpp)
target_link_libraries(tresora_app_library PUBLIC tresora_app_cloud)

# Its windows: the timer and the provider dialog join the tree pane's windows.
if(TRESORA_BUILD_GUI AND TARGET tresora_treepane_ui)
  target_sources(tresora_treepane_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ui/CloudPaneWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/CloudSelectionDlg.cpp
  )
endif()
