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
  # A folder a user unzips: the program beside its README and license, with
  # the line ends Notepad expects.
  add_custom_command(
    OUTPUT README.txt LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/README.md
            -DTO=${CMAKE_CURRENT_BINARY_DIR}/README.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
            -DTO=${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS README.md LICENSE cmake/crlf.cmake
    VERBATIM)
  add_custom_target(windows-texts ALL DEPENDS README.txt LICENSE.txt)
  install(TARGETS velmora-voice RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
          DESTINATION .)
  install(FILES ${VV_DOC_PAGES} DESTINATION doc)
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
