# Edit sessions without wx: the records file, work folders and the session mutex. The main
# program and the launcher both link it.
find_package(PkgConfig REQUIRED)
add_library(tresora_app_editsession STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DocumentedFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditWorkFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashRecovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditDoneDetector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenEncryptedFileModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenfileModel.cpp
)
target_link_libraries(tresora_app_editsession PUBLIC tresora_core PRIVATE PkgConfig::TINYXML2)

# The editing program: the default application through GIO, followed until it is done.
target_sources(tresora_app_editsession PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GioEditLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenWithList.cpp)
target_link_libraries(tresora_app_editsession PRIVATE PkgConfig::GIO)

# The windows of edit sessions: the recovery dialog and the wait window.
if(TRESORA_BUILD_GUI)
  add_library(tresora_app_editsession_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ui/CCrashDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditSessionUi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/OpenWithDlg.cpp
  )
  target_link_libraries(tresora_app_editsession_ui PUBLIC tresora_app_editsession tresora_core_ui
    PRIVATE PkgConfig::GIO)
  include(${PROJECT_SOURCE_DIR}/core/ui/EmbedFiles.cmake)
  tresora_svg_picture(recovery_banner
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/ui/resources/svg/recovery-banner.svg
    SIZE 440x40 OUTPUT recovery-banner.png)
  tresora_embed_files(tresora_app_editsession_ui
    HEADER app/operations/ui/CrashDialogResources.h
    FUNCTION Tresora::UI::FindCrashDialogResource
    FILES recovery-banner.png ${recovery_banner}
  )

  # The main program's password dialog for one encrypted file; it takes key files from the
  # dialog library, which the launcher does not need.
  add_library(tresora_app_editsession_dlg STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ui/OpenEncryptedFileDlg.cpp
  )
  pkg_check_modules(TRESORA_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(tresora_app_editsession_dlg PUBLIC tresora_app_editsession_ui Portico
    PRIVATE PkgConfig::TRESORA_GTK3)
  include(${PROJECT_SOURCE_DIR}/core/ui/EmbedFiles.cmake)
  # The buttons are the dialog library's drawings.
  set(edit_dialog_pictures "")
  tresora_svg_pictures(edit_dialog_pictures DIR ${PROJECT_SOURCE_DIR}/portico/resources/svg
    PICTURES button-keyfile:key:16 button-ok:ok:16 button-cancel:cancel:16)
  tresora_svg_picture(banner
    SOURCE ${PROJECT_SOURCE_DIR}/app/shell/resources/svg/application-x-tresora-encrypted.svg
    SIZE 48 OUTPUT banner-encrypted.png)
  tresora_embed_files(tresora_app_editsession_dlg
    HEADER app/operations/ui/EditDialogResources.h
    FUNCTION Tresora::UI::FindEditDialogResource
    FILES
      ${edit_dialog_pictures}
      banner-encrypted.png ${banner}
  )
endif()
