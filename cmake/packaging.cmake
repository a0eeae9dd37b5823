# What `cmake --install` puts in place, and the packages CPack makes from
# it: on Windows a zip of fwver.exe beside its README, changelog and
# licence; elsewhere a Debian package.
#
# Install components:
#   program  bin/fwver
#   docs     share/man/man1/fwver.1, and README.md, CHANGELOG.md and LICENSE
#            in share/doc/fwver
#   debian   (only in the .deb) the documents as Debian wants them: the man
#            page, the README and the changelog gzipped, the licence as a
#            machine-readable copyright file, lintian's overrides, and the
#            program without the sections a package leaves out
# A plain `cmake --install` installs program and docs; the .deb holds
# program and debian.

set(CPACK_PACKAGE_NAME fwver)
set(CPACK_PACKAGE_VENDOR "the fwver maintainers")
set(CPACK_PACKAGE_CONTACT
    "fwver maintainers <maintainers@users.noreply.c-seed-82d592b6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "report the firmware version stored in firmware image files")
set(CPACK_PACKAGE_DESCRIPTION
    "fwver reads firmware images, Motorola S-record (.srec, .s19 and the
like), Intel HEX (.hex), ELF (.elf), raw binary (.bin), UF2 (.uf2), STM32
DfuSe (.dfu), TI-TXT and segmented binary images (.sbin), finds the record
that starts at one of six fixed version locations, or at chosen ones, or
reads the image by address, and prints the firmware version it holds, one
aligned line per file. It reads
only regular files, never reads outside a file and keeps its memory small
whatever a file's size. Options give JSON Lines output, exit codes for
scripts, a check against the expected version and the reason why a file
has no version.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # A plain folder: fwver.exe beside its documents, whose lines end in
  # CR LF as Windows' own editors expect. They are converted when they
  # change, as part of the build.
  install(TARGETS fwver RUNTIME DESTINATION .)
  set(windows_docs "")
  foreach(doc README.md CHANGELOG.md LICENSE)
    set(converted ${CMAKE_BINARY_DIR}/crlf/${doc})
    add_custom_command(OUTPUT ${converted}
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${doc} -DOUT=${converted}
              -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${doc} ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      COMMENT "Converting ${doc} to CR LF line ends")
    list(APPEND windows_docs ${converted})
  endforeach()
  add_custom_target(fwver_windows_docs ALL DEPENDS ${windows_docs})
  install(FILES ${windows_docs} DESTINATION .)
  # fwver-X.Y.Z-windows-x86_64.zip: the system and the architecture, as
  # other projects name their Windows builds.
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" arch)
  if(arch STREQUAL "amd64")
    set(arch x86_64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "fwver-${PROJECT_VERSION}-windows-${arch}")
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS fwver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)
install(FILES doc/fwver.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT docs)
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT docs)

# Debian's policy: man pages, and documents of more than a few kilobytes,
# compressed with `gzip -9n` (no name, no time stamp: the same bytes on
# every build); the upstream changelog as changelog.gz; the licence as
# `copyright`, in Debian's machine-readable form. They are made when the
# component is installed, so that a plain build does no work for them.
set(FWVER_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${FWVER_DEBIAN_DIR})
foreach(doc "doc/fwver.1;fwver.1.gz" "README.md;README.md.gz" "CHANGELOG.md;changelog.gz")
  list(GET doc 0 source)
  list(GET doc 1 packed)
  install(CODE "execute_process(
      COMMAND gzip -9n -c \"${CMAKE_SOURCE_DIR}/${source}\"
      OUTPUT_FILE \"${FWVER_DEBIAN_DIR}/${packed}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT debian EXCLUDE_FROM_ALL)
endforeach()
install(CODE "execute_process(
    COMMAND \"${CMAKE_COMMAND}\" -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
            \"-DCONTACT=${CPACK_PACKAGE_CONTACT}\" -DOUT=${FWVER_DEBIAN_DIR}/copyright
            -P \"${CMAKE_SOURCE_DIR}/cmake/debian_copyright.cmake\"
    COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${FWVER_DEBIAN_DIR}/fwver.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${FWVER_DEBIAN_DIR}/README.md.gz ${FWVER_DEBIAN_DIR}/changelog.gz
              ${FWVER_DEBIAN_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES cmake/fwver.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME fwver
        COMPONENT debian EXCLUDE_FROM_ALL)
# As Debian's own packages do, the program leaves out the compiler's notes
# (.comment, .note), which CPack's strip keeps.
install(CODE "set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/fwver\")
  if(EXISTS \"\${program}\")
    execute_process(
      COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${program}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()"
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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from dpkg-shlibdeps, which needs `file`
# --digest loads OpenSSL's libcrypto when it first hashes, where
# dpkg-shlibdeps does not see it: named here, by its package's names in
# bookworm and after it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3 | libssl3t64")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
