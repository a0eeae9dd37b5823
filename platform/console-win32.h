// Standard output and standard error on a Windows console.
#ifndef FWVER_PLATFORM_CONSOLE_WIN32_H_
#define FWVER_PLATFORM_CONSOLE_WIN32_H_

// Where standard output or standard error is a console, the tool's UTF-8
// text (platform/utf16.h) goes to it through the console's wide calls, so
// that every name shows as the directory stores it, whatever the console's
// code page. A file or a pipe keeps receiving the UTF-8 bytes as written.
void writeUtf8ToConsoles();

#endif  // FWVER_PLATFORM_CONSOLE_WIN32_H_
