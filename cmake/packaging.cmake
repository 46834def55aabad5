# Installation and packages.
#   cmake --install build [--prefix DIR]   (DESTDIR respected)
#   cpack -G DEB   in a native build folder: velmora-voice_<version>_<arch>.deb
#   cpack -G ZIP   in the mingw-w64 build folder: velmora-voice-<version>-win64.zip
# The version is the one of project() in the top CMakeLists.txt.
include(GNUInstallDirs)

# The manual, with the version filled in. mandoc -Tlint checks it in CI.
configure_file(doc/velmora-voice.1.in velmora-voice.1 @ONLY)

# The pages the README links, beside it as they are beside it in the sources.
file(GLOB VV_DOC_PAGES ${CMAKE_CURRENT_SOURCE_DIR}/doc/*.md)
# With the pictures they show, in both languages.
file(GLOB VV_DOC_PICTURES ${CMAKE_CURRENT_SOURCE_DIR}/doc/*.png)
list(APPEND VV_DOC_PAGES ${VV_DOC_PICTURES})

if(WIN32)
  # One folder a user unzips, velmora-voice, the name the Windows page uses
  # throughout (unzipped into C:\ it is C:\velmora-voice): the program and the
  # sample disc's maker beside the demo, the README, the license and the pages
  # of doc/ with the line ends Notepad expects and links that name the files
  # as shipped, the manual as HTML, both screenshots.
  set(VV_ZIP_TOP velmora-voice)
  set(VV_ZIP_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
                   ${CMAKE_CURRENT_BINARY_DIR}/demo.bat)
  set(VV_CRLF ${CMAKE_COMMAND} -DSHIPPED=ON)
  add_custom_command(
    OUTPUT README.txt LICENSE.txt demo.bat
    COMMAND ${VV_CRLF} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/README.md
            -DPREFACE=${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-preface.md
            -DTO=${CMAKE_CURRENT_BINARY_DIR}/README.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${VV_CRLF} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
            -DTO=${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${VV_CRLF} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/cmake/demo.bat
            -DTO=${CMAKE_CURRENT_BINARY_DIR}/demo.bat -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS README.md LICENSE cmake/crlf.cmake cmake/demo.bat cmake/windows-preface.md
    VERBATIM)
  set(VV_ZIP_PAGES)
  foreach(page ${VV_DOC_PAGES})
    get_filename_component(leaf ${page} NAME)
    if(leaf MATCHES "\\.md$")
      set(out ${CMAKE_CURRENT_BINARY_DIR}/zip-doc/${leaf})
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${VV_CRLF} -DFROM=${page} -DTO=${out} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
        DEPENDS ${page} cmake/crlf.cmake
        VERBATIM)
      list(APPEND VV_ZIP_PAGES ${out})
    else()
      list(APPEND VV_ZIP_PAGES ${page})
    endif()
  endforeach()
  find_program(VV_MANDOC mandoc)
  if(VV_MANDOC)
    add_custom_command(
      OUTPUT velmora-voice.html
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${VV_MANDOC} -DFROM=${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.1
              -DTO=${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.html
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man-html.cmake
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.1 cmake/man-html.cmake
      VERBATIM)
    list(APPEND VV_ZIP_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.html)
  else()
    message(STATUS "mandoc not found: the zip goes without the manual")
  endif()
  add_custom_target(windows-texts ALL DEPENDS ${VV_ZIP_TEXTS} ${VV_ZIP_PAGES})
  install(TARGETS velmora-voice make-sample-disc RUNTIME DESTINATION ${VV_ZIP_TOP})
  install(FILES ${VV_ZIP_TEXTS} DESTINATION ${VV_ZIP_TOP})
  install(FILES ${VV_ZIP_PAGES} DESTINATION ${VV_ZIP_TOP}/doc)
  # The folder above is the zip's one folder; CPack's own would be named
  # after the package file, velmora-voice-<version>-win64.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_GENERATOR ZIP)
else()
  # The documentation folder is named after the program, not after the CMake
  # project (GNUInstallDirs' default would be share/doc/velmora_voice).
  set(VV_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora-voice)
  install(TARGETS velmora-voice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual goes compressed, as Debian asks of a package and man reads
  # anywhere: gzip -9 without the file's name and time, so that the same
  # sources give the same bytes.
  find_program(VV_GZIP gzip)
  if(VV_GZIP)
    add_custom_command(
      OUTPUT velmora-voice.1.gz
      COMMAND ${VV_GZIP} -9 -n -k -f velmora-voice.1
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      VERBATIM)
    add_custom_target(manual-gz ALL DEPENDS velmora-voice.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "gzip not found: the manual is installed uncompressed")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora-voice.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES README.md DESTINATION ${VV_INSTALL_DOCDIR})
  install(FILES ${VV_DOC_PAGES} DESTINATION ${VV_INSTALL_DOCDIR}/doc)
  # Debian looks for the license under this name; the README links it under
  # its own.
  install(FILES LICENSE DESTINATION ${VV_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${VV_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR DEB)
endif()

set(VV_DEB_MAINTAINER "The velmora-voice developers <velmora-voice@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME velmora-voice)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The velmora-voice developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save the voice clips of a game disc as WAV files")
set(CPACK_PACKAGE_DESCRIPTION
    "velmora-voice asks for the letter of the drive that holds a Velmora game
disc, finds the voice files in its root folder and writes every voice clip in
them as a mono 16-bit PCM WAV file in the current folder. A drive letter may
also name a folder or a disc image.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VV_DEB_MAINTAINER})
# Depends is what dpkg-shlibdeps (dpkg-dev) finds the program linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
