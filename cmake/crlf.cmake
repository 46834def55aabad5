# Copies the text file FROM to TO with Windows line ends ("\r\n").
#   cmake -DFROM=README.md -DTO=README.txt -P crlf.cmake
foreach(var FROM TO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "crlf.cmake needs -D${var}=...")
  endif()
endforeach()
file(READ "${FROM}" text)
# Line ends already in Windows form stay single.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}" "${text}")
