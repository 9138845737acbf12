# Builds the default opening book "qvbook.bin" from the master games with
# the engine's own book_create, in a working folder of its own, and puts it
# beside the engine with the games' licence.
#
# Variables: VLEK (the engine), GAMES (xz-compressed tar of the *.pgn
# files), LICENSE (the games' licence), WORK_DIR (scratch folder), DEST_DIR
# (the engine's folder).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/games")
file(ARCHIVE_EXTRACT INPUT "${GAMES}" DESTINATION "${WORK_DIR}/games")
file(GLOB games "${WORK_DIR}/games/*.pgn")
list(SORT games)
if(NOT games)
  message(FATAL_ERROR "${GAMES} holds no games")
endif()
set(all "${WORK_DIR}/masters.pgn")
file(WRITE "${all}" "")
foreach(game_file IN LISTS games)
  file(READ "${game_file}" text)
  file(APPEND "${all}" "${text}\n")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}/games")
# Buckets 100003, the first 30 half-moves of every game, every move kept
# (minimum count 1, selection mode 0).
file(WRITE "${WORK_DIR}/make_book.ini" "book_create masters.pgn 100003 30 1 0\nquit\n")
execute_process(COMMAND "${VLEK}" make_book.ini
                WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_FILE "${WORK_DIR}/make_book.log"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK_DIR}/qvbook.bin")
  message(FATAL_ERROR "qvbook.bin was not built (status ${status}); see ${WORK_DIR}/make_book.log")
endif()
file(REMOVE "${DEST_DIR}/qvbook.bin" "${DEST_DIR}/LICENSE.txt")
file(COPY_FILE "${WORK_DIR}/qvbook.bin" "${DEST_DIR}/qvbook.bin")
file(COPY_FILE "${LICENSE}" "${DEST_DIR}/LICENSE.txt")
file(REMOVE "${all}")
