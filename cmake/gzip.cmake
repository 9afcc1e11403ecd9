include_guard(GLOBAL)

# Writes output, input compressed as Debian wants its manual pages and changelogs: at the
# highest level and without a name or time stamp, so that the same input gives the same bytes.
find_program(ZORRT_GZIP gzip)
function(zorrt_gzip input output)
  if(NOT ZORRT_GZIP)
    message(FATAL_ERROR "gzip is needed to compress ${input}")
  endif()
  execute_process(COMMAND ${ZORRT_GZIP} -9nc "${input}" OUTPUT_FILE "${output}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${input}")
  endif()
endfunction()
