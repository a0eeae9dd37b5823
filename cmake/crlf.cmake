# Copies the text file IN to OUT with CR LF line ends, as Windows editors
# show them:
#   cmake -DIN=README.md -DOUT=crlf/README.md -P cmake/crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
