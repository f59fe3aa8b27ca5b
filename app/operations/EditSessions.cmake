# Edit sessions without wx: the records file, work folders and the session mutex. The main
# program and the launcher both link it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
add_library(tresora_app_editsession STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DocumentedFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditWorkFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashRecovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditDoneDetector.cpp
)
target_link_libraries(tresora_app_editsession PUBLIC tresora_core PRIVATE PkgConfig::TINYXML)

# The editing program: the default application through GIO, followed until it is done.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
target_sources(tresora_app_editsession PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GioEditLauncher.cpp)
target_link_libraries(tresora_app_editsession PRIVATE PkgConfig::GIO)

# The windows of edit sessions: the recovery dialog and the wait window.
if(TRESORA_BUILD_GUI)
  add_library(tresora_app_editsession_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ui/CCrashDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditSessionUi.cpp
  )
  target_link_libraries(tresora_app_editsession_ui PUBLIC tresora_app_editsession tresora_core_ui)
endif()
