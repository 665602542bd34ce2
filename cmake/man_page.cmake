# One man page from a tool's --help and --version (help2man), with the sections --help
# does not hold from the tool's docs/man/TOOL.h2m. The "Exit status:" table that closes
# --help becomes the page's EXIT STATUS section (help2man would make it a subsection of
# OPTIONS).
#   cmake -DHELP2MAN=... -DTOOL=path/to/tool -DINCLUDE=TOOL.h2m -DOUTPUT=TOOL.1 -P man_page.cmake
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --include=${INCLUDE} ${TOOL}
  OUTPUT_VARIABLE page
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${TOOL}")
endif()
set(heading ".SS \"Exit status:\"\n")
string(FIND "${page}" "${heading}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TOOL} --help has no \"Exit status:\" table")
endif()
string(REPLACE "${heading}" ".SH \"EXIT STATUS\"\n" page "${page}")
file(WRITE ${OUTPUT} "${page}")
