# The sample disc run through the program, and every WAV it leaves read back
# by an independent reader: Python's wave module, and sox --i where present.
# The generator is deterministic: a second disc made the same way is the same.
# The generator makes its folder, as the README runs it, and answers --help.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/again" "${OUT}/wav")
execute_process(COMMAND "${GENERATOR}" --help WORKING_DIRECTORY "${OUT}" OUTPUT_VARIABLE help
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT help MATCHES "^usage: make-sample-disc DIR" OR EXISTS "${OUT}/--help")
  message(FATAL_ERROR "make-sample-disc --help gave:\n${help}")
endif()
execute_process(COMMAND "${GENERATOR}" "${OUT}/disc" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${GENERATOR}" "${OUT}/again" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB made RELATIVE "${OUT}/disc" "${OUT}/disc/*")
list(LENGTH made n)
if(NOT n EQUAL 5)
  message(FATAL_ERROR "the sample disc holds ${made}")
endif()
foreach(f IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/disc/${f}" "${OUT}/again/${f}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "two sample discs made alike differ in ${f}")
  endif()
endforeach()
file(WRITE "${OUT}/reply.txt" "s\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "VELMORA_DRIVE_S=${OUT}/disc" "${PROGRAM}"
  WORKING_DIRECTORY "${OUT}/wav" INPUT_FILE "${OUT}/reply.txt" OUTPUT_VARIABLE said
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Success > [A-Z0-9]+" ok "${said}")
list(LENGTH ok n)
if(NOT n EQUAL 4 OR said MATCHES "Failure")
  message(FATAL_ERROR "expected four Success lines and no Failure:\n${said}")
endif()
execute_process(COMMAND "${PYTHON}" "${READER}" "${OUT}/wav" COMMAND_ERROR_IS_FATAL ANY)
find_program(SOX sox)
if(SOX)
  execute_process(COMMAND "${SOX}" --i -r "${OUT}/wav/LAST_01.WAV" OUTPUT_VARIABLE rate
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT rate MATCHES "^33000")
    message(FATAL_ERROR "sox reads LAST_01.WAV at ${rate}")
  endif()
endif()
