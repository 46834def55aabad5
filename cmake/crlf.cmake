# Copies the text file FROM to TO with Windows line ends ("\r\n").
#   cmake -DFROM=README.md -DTO=README.txt [-DSHIPPED=ON] [-DPREFACE=FILE] -P crlf.cmake
# With SHIPPED, links name the files as the Windows zip ships them (README.txt,
# LICENSE.txt, the manual as velmora-voice.html); PREFACE is put first.
foreach(var FROM TO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "crlf.cmake needs -D${var}=...")
  endif()
endforeach()
file(READ "${FROM}" text)
if(SHIPPED)
  string(REPLACE "](LICENSE)" "](LICENSE.txt)" text "${text}")
  string(REPLACE "](../LICENSE)" "](../LICENSE.txt)" text "${text}")
  string(REPLACE "](README.md" "](README.txt" text "${text}")
  string(REPLACE "](../README.md" "](../README.txt" text "${text}")
endif()
if(DEFINED PREFACE)
  file(READ "${PREFACE}" first)
  set(text "${first}\n${text}")
endif()
# Line ends already in Windows form stay single.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}" "${text}")
