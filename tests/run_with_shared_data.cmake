# Runs a test command that reads the shared test data folder, or says in
# one line that it is skipped when the folder is missing (the test's
# SKIP_REGULAR_EXPRESSION matches that line).
# Usage: cmake -DFOLDER=<shared data folder> -P run_with_shared_data.cmake -- <command> [args...]
if(NOT IS_DIRECTORY "${FOLDER}")
  message("[  SKIPPED ] the shared test data folder ${FOLDER} is missing")
  return()
endif()
set(command "")
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command} failed (${status})")
endif()
