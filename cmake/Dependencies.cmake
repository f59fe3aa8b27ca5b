# Every library and tool from Debian that the build uses, each found once here, before any area
# is added (scripts/install-deps installs them). Areas link the targets below and find nothing
# themselves.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# XML: the stored XML files of the suite and the file managers' action files.
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
# GIO: content types and their descriptions, default applications.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-unix-2.0)
# The cipher and hash primitives (libcrypto); the tests' and benchmarks' oracle and peer too.
find_package(OpenSSL 3.0 REQUIRED)
# Zip archives: minizip over zlib.
find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
# HTTP for the update check.
find_package(CURL REQUIRED)
# The cloud services' settings: their SQLite databases and JSON files.
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# xz: the self-extracting file's bundle, packed by a build tool (shared library) and unpacked by
# the first stage (static library, so that it needs nothing but the C library).
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET GLOBAL liblzma)
find_library(TRESORA_LZMA_STATIC NAMES liblzma.a REQUIRED)
# The pictures are drawn as SVG and rendered at build time (cmake/RenderSvg.cmake).
find_program(TRESORA_RSVG_CONVERT rsvg-convert REQUIRED)

if(TRESORA_BUILD_GUI)
  # wxWidgets as two targets, so that everything linking them gets its flags: tresora_wx for the
  # windows, tresora_wx_propgrid for the one area that shows a property grid.
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base html adv aui ribbon richtext propgrid)
  set(wx_propgrid ${wxWidgets_LIBRARIES})
  list(FILTER wx_propgrid INCLUDE REGEX "propgrid")
  set(wx_libraries ${wxWidgets_LIBRARIES})
  list(FILTER wx_libraries EXCLUDE REGEX "propgrid")
  add_library(tresora_wx INTERFACE)
  target_include_directories(tresora_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(tresora_wx INTERFACE ${wxWidgets_DEFINITIONS})
  separate_arguments(wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
  target_compile_options(tresora_wx INTERFACE ${wx_flags})
  target_link_libraries(tresora_wx INTERFACE ${wx_libraries})
  add_library(tresora_wx_propgrid INTERFACE)
  target_link_libraries(tresora_wx_propgrid INTERFACE ${wx_propgrid} tresora_wx)
  # GTK itself for what wx does not reach (a prompt drawn inside an edit field, native message
  # boxes, offscreen drawing in the tests).
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0)
  # Xlib: the GUI tests hold their own connection to the virtual display while wx starts.
  find_package(X11 REQUIRED)
endif()

if(TRESORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  if(TRESORA_BUILD_GUI)
    # Optional: Thunar's plugin interface, through which a test asks Thunar's own
    # custom-actions plugin for the menus the suite installs.
    pkg_check_modules(THUNARX QUIET IMPORTED_TARGET GLOBAL thunarx-3)
  endif()
endif()

if(TRESORA_BUILD_BENCH)
  # Optional: without Google Benchmark there are no benchmarks; without Nettle the cipher
  # benchmark measures OpenSSL alone.
  find_package(benchmark QUIET)
  pkg_check_modules(NETTLE QUIET IMPORTED_TARGET GLOBAL nettle)
endif()
