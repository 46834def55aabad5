# Makes the sample disc and runs velmora-voice on it as a user would: the
# disc's folder is drive S, the reply "S" is typed, and the WAV files land in
# OUT/wav. Run through: cmake --build build --target demo
foreach(var PROGRAM GENERATOR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "demo.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/disc" "${OUT}/wav")
execute_process(COMMAND "${GENERATOR}" "${OUT}/disc" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make-sample-disc failed")
endif()
file(WRITE "${OUT}/reply.txt" "S\n")

message("The sample disc is ${OUT}/disc, mapped as drive S; the reply typed is S.\n")
# On a terminal the program gets one of its own (a pseudo-terminal through
# script(1)): it then shows its texts in the terminal's character set, and the
# reply shows where it is typed. Elsewhere (CI, a pipe) its output is the
# plain bytes it writes into a pipe.
if("$ENV{VV_DEMO_ON_TERMINAL}")
  find_program(SCRIPT script)
endif()
if(SCRIPT)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "VELMORA_DRIVE_S=${OUT}/disc"
            sh "${CMAKE_CURRENT_LIST_DIR}/demo-screen.sh" "${PROGRAM}" S "${OUT}/screen.log"
    WORKING_DIRECTORY "${OUT}/wav"
    RESULT_VARIABLE status)
else()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "VELMORA_DRIVE_S=${OUT}/disc" "${PROGRAM}"
    WORKING_DIRECTORY "${OUT}/wav"
    INPUT_FILE "${OUT}/reply.txt"
    RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora-voice ended with status ${status}")
endif()
file(GLOB wavs RELATIVE "${OUT}/wav" "${OUT}/wav/*.WAV")
list(LENGTH wavs count)
message("\n${count} WAV files are in ${OUT}/wav")
