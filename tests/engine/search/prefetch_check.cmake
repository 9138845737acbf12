# Vlek's binary holds a prefetch instruction: `hash_prefetch` asks for the
# table bucket of the next probe after each move. A compiler that drops it
# as dead code leaves every probe waiting on memory with nothing to show for
# it but a slower search (GCC 12 did so with an earlier form of the
# function), so the disassembly is checked here.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${VLEK}
                OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${VLEK}")
endif()
string(REGEX MATCHALL "prefetcht0[^\n]*" found "${text}")
list(LENGTH found count)
if(count LESS 2)
  message(FATAL_ERROR "${VLEK} holds ${count} prefetcht0 instructions; the table prefetch (two) is missing")
endif()
message(STATUS "${count} prefetcht0 instructions")
