# Writes the sample disc as rips to try the program on: OUT/voices.iso (an
# ISO 9660 image with Joliet names, made by genisoimage) and the same volume
# as raw sectors, OUT/voices.bin with its cue sheet OUT/voices.cue.
# Run through: cmake --build build --target sample-rips
foreach(var GENERATOR RAW GENISOIMAGE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sample_rips.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT GENISOIMAGE)
  message(FATAL_ERROR "sample-rips needs genisoimage to write the ISO image (Debian: genisoimage)")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(step
    "${GENERATOR};${OUT}/disc"
    "${GENISOIMAGE};-quiet;-J;-o;${OUT}/voices.iso;${OUT}/disc"
    "${RAW};${OUT}/voices.iso;${OUT}/voices.bin;${OUT}/voices.cue")
  execute_process(COMMAND ${step} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    list(GET step 0 tool)
    message(FATAL_ERROR "${tool} failed: ${status}")
  endif()
endforeach()
# The folder was only the ISO's source: the rips are what this target gives.
file(REMOVE_RECURSE "${OUT}/disc")
message("The sample disc's rips: ${OUT}/voices.iso, and ${OUT}/voices.cue with voices.bin")
