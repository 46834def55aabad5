# The codec libraries a CHD's hunks are compressed with: zlib (Deflate),
# liblzma (raw LZMA1), libFLAC and libzstd. With all four found, VV_CHD is ON
# and vv_codecs links them; with any missing the build still succeeds, says
# which is missing, and reads no CHD (each one is refused with that reason).
#
# A cross build finds them where CMAKE_PREFIX_PATH / CMAKE_FIND_ROOT_PATH
# points: find_path and find_library search those before the host's folders.

option(VV_WITHOUT_CHD "Build without the codec libraries, reading no CHD image" OFF)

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
list(TRANSFORM vv_codecs_missing REPLACE "^ZLIB$" "zlib (Debian: zlib1g-dev)")
list(TRANSFORM vv_codecs_missing REPLACE "^LZMA$" "liblzma (Debian: liblzma-dev)")
list(TRANSFORM vv_codecs_missing REPLACE "^FLAC$" "libFLAC (Debian: libflac-dev)")
list(TRANSFORM vv_codecs_missing REPLACE "^ZSTD$" "libzstd (Debian: libzstd-dev)")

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
endif()
message(STATUS "CHD images read: ${VV_CHD}")
