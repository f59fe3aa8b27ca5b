# Libraries from Debian that several areas use, each found once here as a global imported target.
find_package(PkgConfig REQUIRED)
# XML: the stored XML files of the suite and the file managers' action files.
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
# GIO: content types and their descriptions, default applications.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-unix-2.0)
