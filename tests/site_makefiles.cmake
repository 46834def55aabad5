# The site built as a fresh clone builds it with CMake's default generator on
# Linux (Unix Makefiles) and parallel jobs: every command that writes into
# site/ must find the folder there, whichever of them make starts first.
# First the site's own files alone (which nothing compiled waits for), then
# the whole site, then the site again after site/ was removed.
#   cmake -DSOURCE=... -DOUT=... -P site_makefiles.cmake
foreach(var SOURCE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "site_makefiles.cmake needs -D${var}=...")
  endif()
endforeach()
find_program(EMCMAKE emcmake)
find_program(MAKE_PROGRAM NAMES gmake make)
if(NOT EMCMAKE OR NOT MAKE_PROGRAM)
  message("[  SKIPPED ] the site's build needs emscripten's emcmake and make (Debian: emscripten node-acorn make)")
  return()
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${OUT}")
run("configuring with Unix Makefiles"
    ${EMCMAKE} ${CMAKE_COMMAND} -S "${SOURCE}" -B "${OUT}" -G "Unix Makefiles" -DVV_TESTS=OFF -DVV_BENCH=OFF)
run("building the site's own files" ${CMAKE_COMMAND} --build "${OUT}" -j 4 --target site_extra)
file(REMOVE_RECURSE "${OUT}/site")
run("building the site" ${CMAKE_COMMAND} --build "${OUT}" -j 4)
file(REMOVE_RECURSE "${OUT}/site")
run("building the site again, its folder removed" ${CMAKE_COMMAND} --build "${OUT}" -j 4)
foreach(f index.html engine.js messages.js lang.js sw.js icon-512.png)
  if(NOT EXISTS "${OUT}/site/${f}")
    message(FATAL_ERROR "the site has no ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
