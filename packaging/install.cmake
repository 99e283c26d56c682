# Installing and packaging: the two programs, the overlay picture in the data folder (where the
# programs look for it last), the manual pages and the licence. `cpack -G DEB` packages the same
# tree for /usr, the demo in /usr/games as Debian keeps games, with its run-time dependencies read
# from the programs by dpkg-shlibdeps, a copyright file and a changelog.
install(TARGETS vantrel vantrel-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VANTREL_BIN_DIR}/varad.dat DESTINATION ${VANTREL_DATA_SUBDIR})

# Manual pages, compressed as Debian installs them (man reads them either way).
set(VANTREL_MAN_PAGES man6/vantrel.6 man1/vantrel-render.1)  # section folder / file in man/
foreach(page ${VANTREL_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  get_filename_component(section ${page} DIRECTORY)
  set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  set(source ${CMAKE_SOURCE_DIR}/man/${name})
  if(NOT EXISTS ${source})  # written from a template at build time (vantrel-render's from its option table)
    set(source ${CMAKE_BINARY_DIR}/man/${name})
  endif()
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${name}")
  list(APPEND VANTREL_COMPRESSED_PAGES ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
endforeach()
add_custom_target(vantrel_man ALL DEPENDS ${VANTREL_COMPRESSED_PAGES})
add_dependencies(vantrel_man vantrel_render_docs)

# The bash completion of vantrel-render, written from its option table (render/CMakeLists.txt).
install(FILES ${CMAKE_BINARY_DIR}/completion/vantrel-render
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What Debian asks of every package in its documentation folder: the copyright file in its
# machine-readable form and the changelog, compressed (lintian checks both).
set(VANTREL_PACKAGE_MAINTAINER "The Vantrel developers <vantrel@example.org>" CACHE STRING
  "The package's Maintainer field: a name and an e-mail address")
set(VANTREL_DEB_DOC ${CMAKE_BINARY_DIR}/debian-doc)
# The licence text from "Permission ..." on, as a copyright file holds it: each line indented by
# one blank, an empty line as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VANTREL_LICENSE_TEXT)
string(FIND "${VANTREL_LICENSE_TEXT}" "Permission" VANTREL_LICENSE_START)
string(SUBSTRING "${VANTREL_LICENSE_TEXT}" ${VANTREL_LICENSE_START} -1 VANTREL_LICENSE_TEXT)
string(STRIP "${VANTREL_LICENSE_TEXT}" VANTREL_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" VANTREL_LICENSE_TEXT "${VANTREL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VANTREL_LICENSE_TEXT "${VANTREL_LICENSE_TEXT}")
set(VANTREL_LICENSE_TEXT " ${VANTREL_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${VANTREL_DEB_DOC}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${VANTREL_DEB_DOC}/changelog @ONLY)
add_custom_command(
  OUTPUT ${VANTREL_DEB_DOC}/changelog.gz
  COMMAND gzip -9 -n -c ${VANTREL_DEB_DOC}/changelog > ${VANTREL_DEB_DOC}/changelog.gz
  DEPENDS ${VANTREL_DEB_DOC}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(vantrel_changelog ALL DEPENDS ${VANTREL_DEB_DOC}/changelog.gz)

install(FILES ${VANTREL_DEB_DOC}/copyright ${VANTREL_DEB_DOC}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "the Vantrel developers")
set(CPACK_PACKAGE_CONTACT "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/debian_layout.cmake)
set(CPACK_VANTREL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# The lines of the long description stay within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "About 100 seconds of ray-traced animated 3D scenes, one ray per character cell\nof an 80 x 50 screen, shown as dithered shade characters in sixteen colours, in\nstep with a tracker-module soundtrack. vantrel-render renders the same film\noffline to pictures, videos and sound.")
# ffmpeg makes the videos and GIFs of vantrel-render (--video, --gif).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
find_program(VANTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VANTREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev: the libraries the programs link, by their Debian 12 package names.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libopenmpt0, libportaudio2, libasound2, libjack-jackd2-0 | libjack0, zlib1g, libtinfo6")
endif()
include(CPack)
