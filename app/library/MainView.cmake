# The library view: LibraryController and its seams (no wx) join tresora_app_library; the
# view's windows (CTresoraView, CProjectListView) are tresora_mainview_ui, with a small demo.
target_sources(tresora_app_library PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LibraryController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryListPresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryEditCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenFileList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Launcher.cpp
)

if(TRESORA_BUILD_GUI AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/ui/MainViewUi.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/ui/MainViewUi.cmake)
endif()
