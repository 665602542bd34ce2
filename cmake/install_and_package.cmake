# What `cmake --install` puts where, the man pages and the Debian package (`make package`).
include(GNUInstallDirs)

install(TARGETS vsm vsm-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vsm/demo)
# bash-completion loads a command's completion from a file of the command's name.
foreach(tool vsm vsm-report)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/bash-completion/vsm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${tool})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/docs/journal.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages from each tool's --help and --version (help2man), with the sections --help does
# not hold (key files, files, examples) from docs/man/TOOL.h2m; gzip-compressed as Debian
# installs them.
option(VSM_MAN_PAGES "Build the man pages with help2man" ON)
if(VSM_MAN_PAGES)
  find_program(HELP2MAN help2man)
  find_program(GZIP gzip)
  if(NOT HELP2MAN OR NOT GZIP)
    message(FATAL_ERROR "help2man and gzip build the man pages: apt-get install help2man gzip "
                        "(or configure with -DVSM_MAN_PAGES=OFF)")
  endif()
  set(man_pages)
  foreach(tool vsm vsm-report)
    set(page ${PROJECT_BINARY_DIR}/man/${tool}.1)
    set(include ${PROJECT_SOURCE_DIR}/docs/man/${tool}.h2m)
    add_custom_command(
      OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --section=1 --include=${include} --output=${page}
              $<TARGET_FILE:${tool}>
      COMMAND ${GZIP} -9nkf ${page}
      DEPENDS ${tool} ${include}
      COMMENT "Man page ${tool}(1)"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vsm)
set(CPACK_PACKAGE_VENDOR "the VSM control program authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "vsm drives a vibrating sample magnetometer through its I/O \
card, or a simulated instrument, and records hysteresis and remanence loops in Collection \
files; vsm-report gives the loops' figures, CSV tables and plots.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the VSM control program authors")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The dependencies are the packages of the shared libraries the programs link (dpkg-shlibdeps),
# and SDL 2, which vsm opens at run time for its window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsdl2-2.0-0)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
include(CPack)
