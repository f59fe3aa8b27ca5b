# The library tree pane: its controller, the inactivity lock and the panel switch (no wx) join
# tresora_app_library.
target_sources(tresora_app_library PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TreePaneController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InactivityLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopShell.cpp
)

if(TRESORA_BUILD_GUI AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/ui/TreePaneUi.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/ui/TreePaneUi.cmake)
endif()
