# The library file, the folder-tree model and its file, backups and the old-project import
# join tresora_app_library; their dialogs are tresora_libraryfiles_ui, with a demo.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)

target_sources(tresora_app_library PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccountLibraryFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderTreeModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryBackup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryFileIo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryStore.cpp
)
target_link_libraries(tresora_app_library PRIVATE PkgConfig::TINYXML2 PkgConfig::MINIZIP)

if(TRESORA_BUILD_GUI AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/ui/LibraryFilesUi.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/ui/LibraryFilesUi.cmake)
endif()
