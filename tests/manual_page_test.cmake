# Renders a manual page with groff and fails on any warning.
#   cmake -DPAGE=... -DGROFF=<groff's path> -P manual_page_test.cmake
if(NOT EXISTS "${GROFF}")
  message("groff is not installed (Debian package groff-base): ${PAGE} was not checked")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${status}\n${warnings}")
endif()
