# Joins the page's parts (PARTS, a ;-list of files, in order) into one
# classic script, OUT: each part's top-level names are shared by the parts
# inside one function and reach no other script. A classic script, not a
# module, because a page opened from file:// may load no modules.
#
#   cmake -DPARTS="a.js;b.js" -DOUT=site/page.js -P join_page.cmake
set(text "// The page, joined from web/page/ by the build (web/join_page.cmake).\n\"use strict\";\n\n(function () {\n")
foreach(part ${PARTS})
  file(READ ${part} body)
  get_filename_component(name ${part} NAME)
  string(APPEND text "\n// --- ${name} ---\n${body}")
endforeach()
string(APPEND text "})();\n")
file(WRITE ${OUT} "${text}")
