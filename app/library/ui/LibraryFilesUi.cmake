# The import and backup dialogs of the library, and a demo (not installed).
add_library(tresora_libraryfiles_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BackupRestoreDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportDlg.cpp
)
target_link_libraries(tresora_libraryfiles_ui PUBLIC tresora_app_library tresora_core_ui)

if(TRESORA_BUILD_DEMOS)
  add_executable(tresora_library_demo ${CMAKE_CURRENT_LIST_DIR}/demo/LibraryDemo.cpp)
  target_link_libraries(tresora_library_demo PRIVATE tresora_libraryfiles_ui)
endif()
