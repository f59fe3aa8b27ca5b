# The library view over 100,000 entries: each list command against one std::sort of the
# paths, and under a display Home with 100,000 entries against Home with 100.
add_executable(bench_library_view ${CMAKE_CURRENT_LIST_DIR}/ViewBench.cpp)
target_link_libraries(bench_library_view PRIVATE tresora_app_library)
if(TRESORA_BUILD_GUI)
  add_executable(bench_library_view_gui ${CMAKE_CURRENT_LIST_DIR}/ViewGuiBench.cpp)
  target_link_libraries(bench_library_view_gui PRIVATE tresora_mainview_ui)
endif()
