# Run by CPack on the staged tree before the Debian package is made: Debian keeps games in
# /usr/games (the demo, whose manual page is in section 6), other programs in /usr/bin
# (vantrel-render, section 1). A plain install keeps both in PREFIX/bin, which is on the path.
# The demo finds its data in ../share/vantrel from either folder. The package also gets the
# lintian override for the one warning that layout earns, with its reason.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${staged}/usr/bin/vantrel")
  message(FATAL_ERROR "debian_layout: no usr/bin/vantrel in ${staged}")
endif()
file(MAKE_DIRECTORY "${staged}/usr/games")
file(RENAME "${staged}/usr/bin/vantrel" "${staged}/usr/games/vantrel")
file(MAKE_DIRECTORY "${staged}/usr/share/lintian/overrides")
file(COPY_FILE "${CPACK_VANTREL_PACKAGING_DIR}/lintian-overrides" "${staged}/usr/share/lintian/overrides/vantrel")
