# Writes the site's service worker: the template (IN) with the build's stamp
# and the list of the site's files (every file in SITE but the worker itself),
# into OUT. The stamp is a digest of the files' names and bytes, so any change
# to the site gives a new one, and with it a new cache. OUT is rewritten only
# when it would change.
#
#   cmake -DIN=web/sw.js -DSITE=site -DOUT=site/sw.js -P stamp_sw.cmake
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digest "")
set(listed "")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND digest "${f}\n${h}\n")
  if(listed STREQUAL "")
    set(listed "${f}")
  else()
    string(APPEND listed "\", \"${f}")
  endif()
endforeach()
file(READ ${IN} template)
string(APPEND digest "${template}")
string(SHA256 stamp "${digest}")
string(SUBSTRING ${stamp} 0 16 stamp)
string(REPLACE "@VV_BUILD@" "${stamp}" text "${template}")
string(REPLACE "@VV_FILES@" "${listed}" text "${text}")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
