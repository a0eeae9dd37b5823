# Writes the Debian package's copyright file, in Debian's machine-readable
# form, from the licence of the sources:
#   cmake -DLICENSE=LICENSE -DCONTACT="..." -DOUT=copyright -P cmake/debian_copyright.cmake
# LICENSE is the MIT licence: a title, the copyright line, then the text
# that Debian's list of licences calls Expat.
file(READ "${LICENSE}" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.+[^\n])\n*$")
  message(FATAL_ERROR "${LICENSE} has no 'Copyright (c)' line followed by the licence text")
endif()
set(holders "${CMAKE_MATCH_1}")
# The text as the field's continuation lines: each indented by a space, an
# empty line as " .".
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${OUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fwver
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${holders}
Comment: The MIT licence, as LICENSE in the sources names it.
License: Expat
${text}
")
