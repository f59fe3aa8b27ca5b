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
set(view_res ${CMAKE_CURRENT_LIST_DIR}/resources)
set(view_files "")
foreach(name mark-favourite mark-not-favourite mark-encrypted empty-folder empty-favourites
             empty-home empty-search empty-cloud-providers drag-one drag-many)
  list(APPEND view_files ${name}.png ${view_res}/${name}.png)
endforeach()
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
