# What `cmake --install` puts in place, and the packages CPack makes from
# it: on Windows a zip of fwver.exe beside its README and licence; elsewhere
# a Debian package.
#
# Install components:
#   program  bin/fwver, share/doc/fwver/README.md
#   docs     share/man/man1/fwver.1, share/doc/fwver/LICENSE
#   debian   (only in the .deb) the man page gzipped as Debian wants it, and
#            the licence as share/doc/fwver/copyright
# A plain `cmake --install` installs program and docs; the .deb holds
# program and debian.

set(CPACK_PACKAGE_NAME fwver)
set(CPACK_PACKAGE_VENDOR "the fwver maintainers")
set(CPACK_PACKAGE_CONTACT
    "fwver maintainers <maintainers@users.noreply.c-seed-82d592b6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "report the firmware version stored in firmware image files")
set(CPACK_PACKAGE_DESCRIPTION
    "fwver reads firmware images, Motorola S-record text files (.srec) and
segmented binary images (.sbin), finds the record that starts at one of
six fixed version locations and prints the firmware version it holds, one
aligned line per file. It reads only regular files, never reads outside
a file and keeps its memory small whatever a file's size. Options give
JSON Lines output, exit codes for scripts and the reason why a file has
no version.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # A plain folder: fwver.exe beside its README and licence.
  install(TARGETS fwver RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "fwver-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS fwver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES doc/fwver.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT docs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)

# Debian wants man pages compressed with `gzip -9n` (no name, no time
# stamp: the same bytes on every build) and the licence as `copyright`.
# The page is compressed when the component is installed, so that a plain
# build does no work for it.
set(FWVER_MAN_GZ ${CMAKE_BINARY_DIR}/fwver.1.gz)
install(CODE "execute_process(
    COMMAND gzip -9n -c \"${CMAKE_SOURCE_DIR}/doc/fwver.1\"
    OUTPUT_FILE \"${FWVER_MAN_GZ}\" COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${FWVER_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright
        COMPONENT debian EXCLUDE_FROM_ALL)

# `cmake --build build --target package` makes fwver_X.Y.Z_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};fwver;program;/"
    "${CMAKE_BINARY_DIR};fwver;debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
