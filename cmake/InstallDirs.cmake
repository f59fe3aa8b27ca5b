# Where an installed suite keeps its files (GNUInstallDirs, below the prefix chosen at install
# time), and the install rules of its programs and libraries. The programs users run go to
# bin/, the helper programs the suite starts to libexec/tresora/, the private libraries to
# lib/tresora/ (found through the programs' $ORIGIN-relative run path, so a prefix can move),
# the documents to share/doc/tresora/. The programs find these folders from their own place
# (platform/SuiteFolders.h), which is why every folder must be relative to the prefix.
set(CMAKE_INSTALL_DOCDIR share/doc/tresora CACHE PATH "The suite's documents (share/doc/tresora)")
include(GNUInstallDirs)
foreach(dir BINDIR LIBEXECDIR LIBDIR DATADIR DOCDIR MANDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix: the installed "
      "programs find the suite's files from their own place")
  endif()
endforeach()
set(TRESORA_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/tresora)
set(TRESORA_INSTALL_PRIVATELIBDIR ${CMAKE_INSTALL_LIBDIR}/tresora)

# tresora_install_suite(PROGRAMS <target>... HELPERS <target>... LIBRARIES <target>...)
# Installs each target that this build has. A program's run path leads from its own folder to
# the private libraries; a library's own run path is empty (it needs only the system's).
function(tresora_install_suite)
  cmake_parse_arguments(arg "" "" "PROGRAMS;HELPERS;LIBRARIES" ${ARGN})
  foreach(kind PROGRAMS HELPERS)
    if(kind STREQUAL "PROGRAMS")
      set(destination ${CMAKE_INSTALL_BINDIR})
    else()
      set(destination ${TRESORA_INSTALL_HELPERDIR})
    endif()
    file(RELATIVE_PATH up /prefix/${destination} /prefix/${TRESORA_INSTALL_PRIVATELIBDIR})
    foreach(target IN LISTS arg_${kind})
      if(TARGET ${target})
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${up}")
        install(TARGETS ${target} RUNTIME DESTINATION ${destination})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS arg_LIBRARIES)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "")
      install(TARGETS ${target} LIBRARY DESTINATION ${TRESORA_INSTALL_PRIVATELIBDIR} NAMELINK_SKIP)
    endif()
  endforeach()
endfunction()
