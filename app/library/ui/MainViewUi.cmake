# The library view's windows and their pictures, and a demo that shows the view in a frame
# with stand-in shell services.
add_library(tresora_mainview_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CTresoraView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CProjectListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryHeaderBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewResources.cpp
)
target_link_libraries(tresora_mainview_ui PUBLIC tresora_app_library tresora_core_ui)

include(${PROJECT_SOURCE_DIR}/core/ui/EmbedFiles.cmake)
set(view_files "")
tresora_svg_pictures(view_files DIR ${CMAKE_CURRENT_LIST_DIR}/resources/svg PICTURES
  mark-favourite:mark-favourite:16 mark-not-favourite:mark-not-favourite:16
  mark-encrypted:mark-encrypted:16 empty-folder:empty-folder:96
  empty-favourites:empty-favourites:96 empty-home:empty-home:96 empty-search:empty-search:96
  empty-cloud-providers:empty-cloud-providers:96 drag-one:drag-one:48 drag-many:drag-many:48)
tresora_embed_files(tresora_mainview_ui
  HEADER app/library/ui/ViewResources.h
  FUNCTION Tresora::UI::FindViewResource
  FILES ${view_files}
)

# Not installed: shows the view over an account folder (see README.md).
if(TRESORA_BUILD_DEMOS)
  add_executable(tresora_mainview_demo ${CMAKE_CURRENT_LIST_DIR}/demo/MainViewDemo.cpp)
  target_link_libraries(tresora_mainview_demo PRIVATE tresora_mainview_ui)
endif()
