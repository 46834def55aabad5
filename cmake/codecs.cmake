# The codec libraries a CHD's hunks are compressed with: zlib (Deflate),
# liblzma (raw LZMA1), libFLAC and libzstd. With all four found, VV_CHD is ON
# and vv_codecs links them; with any missing the build still succeeds, says
# which is missing, and reads no CHD (each one is refused with that reason).
#
# A cross build finds them where CMAKE_PREFIX_PATH / CMAKE_FIND_ROOT_PATH
# points: find_path and find_library search those before the host's folders.

option(VV_WITHOUT_CHD "Build without the codec libraries, reading no CHD image" OFF)

# A cross build (Windows by mingw, the page by emscripten) takes the static
# libraries that tools/codecs/build-codecs.sh builds from Debian's sources
# into VV_CODEC_PREFIX, and only those: the host's own are of no use to it.
if(CMAKE_CROSSCOMPILING)
  if(EMSCRIPTEN)
    set(vv_codec_target emscripten)
  else()
    set(vv_codec_target mingw)
  endif()
  set(VV_CODEC_PREFIX "${CMAKE_SOURCE_DIR}/build-codecs/${vv_codec_target}" CACHE PATH
      "Where tools/codecs/build-codecs.sh put the codec libraries of CHD images for this target")
  # A prefix named anew is searched anew.
  if(NOT "${VV_CODEC_PREFIX}" STREQUAL "${VV_CODEC_PREFIX_FOUND}")
    foreach(lib ZLIB LZMA FLAC ZSTD)
      unset(VV_${lib}_INCLUDE CACHE)
      unset(VV_${lib}_LIBRARY CACHE)
    endforeach()
    set(VV_CODEC_PREFIX_FOUND "${VV_CODEC_PREFIX}" CACHE INTERNAL "")
  endif()
  set(vv_in_prefix PATHS "${VV_CODEC_PREFIX}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(VV_ZLIB_INCLUDE zlib.h PATH_SUFFIXES include ${vv_in_prefix})
  find_library(VV_ZLIB_LIBRARY libz.a PATH_SUFFIXES lib ${vv_in_prefix})
  find_path(VV_LZMA_INCLUDE lzma.h PATH_SUFFIXES include ${vv_in_prefix})
  find_library(VV_LZMA_LIBRARY liblzma.a PATH_SUFFIXES lib ${vv_in_prefix})
  find_path(VV_FLAC_INCLUDE FLAC/stream_decoder.h PATH_SUFFIXES include ${vv_in_prefix})
  find_library(VV_FLAC_LIBRARY libFLAC.a PATH_SUFFIXES lib ${vv_in_prefix})
  find_path(VV_ZSTD_INCLUDE zstd.h PATH_SUFFIXES include ${vv_in_prefix})
  find_library(VV_ZSTD_LIBRARY libzstd.a PATH_SUFFIXES lib ${vv_in_prefix})
  if(NOT EXISTS "${VV_CODEC_PREFIX}/codecs.stamp")
    message(WARNING "No codec libraries in ${VV_CODEC_PREFIX}: run "
                    "tools/codecs/build-codecs.sh ${vv_codec_target} (or name the folder it filled "
                    "with -DVV_CODEC_PREFIX=...).")
  endif()
endif()

find_path(VV_ZLIB_INCLUDE zlib.h)
find_library(VV_ZLIB_LIBRARY NAMES z zlib zlibstatic)
find_path(VV_LZMA_INCLUDE lzma.h)
find_library(VV_LZMA_LIBRARY NAMES lzma liblzma)
find_path(VV_FLAC_INCLUDE FLAC/stream_decoder.h)
find_library(VV_FLAC_LIBRARY NAMES FLAC libFLAC)
find_path(VV_ZSTD_INCLUDE zstd.h)
find_library(VV_ZSTD_LIBRARY NAMES zstd libzstd zstd_static)

set(vv_codecs_missing)
foreach(lib ZLIB LZMA FLAC ZSTD)
  if(NOT VV_${lib}_INCLUDE OR NOT VV_${lib}_LIBRARY)
    list(APPEND vv_codecs_missing ${lib})
  endif()
endforeach()
if(NOT CMAKE_CROSSCOMPILING)
  list(TRANSFORM vv_codecs_missing REPLACE "^ZLIB$" "zlib (Debian: zlib1g-dev)")
  list(TRANSFORM vv_codecs_missing REPLACE "^LZMA$" "liblzma (Debian: liblzma-dev)")
  list(TRANSFORM vv_codecs_missing REPLACE "^FLAC$" "libFLAC (Debian: libflac-dev)")
  list(TRANSFORM vv_codecs_missing REPLACE "^ZSTD$" "libzstd (Debian: libzstd-dev)")
endif()

if(VV_WITHOUT_CHD)
  message(STATUS "VV_WITHOUT_CHD: this build will not read CHD images")
  set(VV_CHD OFF)
elseif(vv_codecs_missing)
  list(JOIN vv_codecs_missing ", " vv_codecs_missing_text)
  message(WARNING "Codec libraries not found: ${vv_codecs_missing_text}. This build will not "
                  "read CHD images: each one is refused with \"this build does not read CHD\".")
  set(VV_CHD OFF)
else()
  set(VV_CHD ON)
  add_library(vv_codecs INTERFACE)
  target_include_directories(vv_codecs SYSTEM INTERFACE ${VV_ZLIB_INCLUDE} ${VV_LZMA_INCLUDE}
                                                        ${VV_FLAC_INCLUDE} ${VV_ZSTD_INCLUDE})
  target_link_libraries(vv_codecs INTERFACE ${VV_FLAC_LIBRARY} ${VV_LZMA_LIBRARY}
                                            ${VV_ZSTD_LIBRARY} ${VV_ZLIB_LIBRARY})
  # The libraries are static: their headers must not ask for a DLL's imports.
  target_compile_definitions(vv_codecs INTERFACE FLAC__NO_DLL LZMA_API_STATIC)
endif()
message(STATUS "CHD images read: ${VV_CHD}")
# CI builds each release with CHD: there a missing library stops the build.
option(VV_REQUIRE_CHD "Stop when the codec libraries of CHD images are missing" OFF)
if(VV_REQUIRE_CHD AND NOT VV_CHD)
  message(FATAL_ERROR "VV_REQUIRE_CHD is ON, but this build would not read CHD images.")
endif()
