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

# Who answers for the package: the name and the address of the project's maintainers.
set(VSM_MAINTAINER
    "the VSM control program authors <maintainers@users.noreply.c-seed-0720264c.example>"
    CACHE STRING "Maintainer of the Debian package: a name and an <address>")
# The package's changelog (Debian's format, newest entry first); its newest entry must be
# the version built, or the package would say one version and its history another.
set(changelog ${PROJECT_SOURCE_DIR}/docs/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vsm \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog begins with \"${changelog_head}\": its newest entry "
                      "must be vsm (${PROJECT_VERSION})")
endif()
find_program(GZIP gzip REQUIRED)
# A native package's history, gzip-compressed as Debian installs it.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${PROJECT_BINARY_DIR}/changelog
  COMMAND ${GZIP} -9nf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${changelog}
  COMMENT "The package's changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages from each tool's --help and --version (help2man, see cmake/man_page.cmake), with
# the sections --help does not hold (environment, files, examples) from docs/man/TOOL.h2m;
# gzip-compressed as Debian installs them.
option(VSM_MAN_PAGES "Build the man pages with help2man" ON)
if(VSM_MAN_PAGES)
  find_program(HELP2MAN help2man)
  if(NOT HELP2MAN)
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
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DTOOL=$<TARGET_FILE:${tool}>
              -DINCLUDE=${include} -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      COMMAND ${GZIP} -9nkf ${page}
      DEPENDS ${tool} ${include} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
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
# The long description as Debian shows it: lines well within 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "vsm drives a vibrating sample magnetometer through its I/O card, or a"
       "simulated instrument that answers the same port accesses, and records"
       "hysteresis and remanence loops in Collection files. vsm-report gives"
       "the loops' figures with their errors, CSV tables and plots.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VSM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The dependencies are the packages of the shared libraries the programs link (dpkg-shlibdeps),
# and SDL 2, which vsm opens at run time for its window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsdl2-2.0-0)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
include(CPack)
