# Makes the manual a page a browser opens: mandoc's HTML of the same source.
#   cmake -DMANDOC=mandoc -DFROM=velmora-voice.1 -DTO=velmora-voice.html -P man-html.cmake
execute_process(COMMAND "${MANDOC}" -Thtml "${FROM}" OUTPUT_FILE "${TO}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "mandoc could not make ${TO}")
endif()
