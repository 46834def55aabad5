# Cross-compiling the Windows executable on Linux with mingw-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The runtime is linked statically, so the .exe runs on its own; the tests run
# through Wine (cmake/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VV_MINGW x86_64-w64-mingw32)
find_program(VV_MINGW_CXX NAMES ${VV_MINGW}-g++-posix ${VV_MINGW}-g++ REQUIRED)
find_program(VV_MINGW_CC NAMES ${VV_MINGW}-gcc-posix ${VV_MINGW}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${VV_MINGW_CC})
set(CMAKE_CXX_COMPILER ${VV_MINGW_CXX})
set(CMAKE_RC_COMPILER ${VV_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VV_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
