# Writes the version header: the project's version and, when built from a git checkout, the
# revision (with "-dirty" for uncommitted changes). Run at every build; the file is only
# rewritten when its text changes, so nothing recompiles without cause.
#   cmake -DVERSION=x.y -DSOURCE_DIR=... -DOUTPUT=.../vsm_version.h -P write_version.cmake
set(revision "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    set(revision "")
  endif()
endif()
set(text "// Generated at build time by cmake/write_version.cmake.
#pragma once
inline constexpr char kVsmVersion[] = \"${VERSION}\";
inline constexpr char kVsmRevision[] = \"${revision}\";  // empty outside a git checkout
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old_text)
endif()
if(NOT "${text}" STREQUAL "${old_text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
