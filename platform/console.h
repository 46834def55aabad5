// Console input and output of the program.
//
// The program's own texts are Shift-JIS (code page 932) byte strings. Where the
// console cannot show those bytes (a UTF-8 terminal, or a Windows console with
// another code page) the host layer converts them for display; output that goes
// to a pipe or a file always gets the exact bytes. Names that come from the disc
// or the file system are never converted on POSIX hosts; on an interactive
// console their control bytes are shown escaped (platform/shown_name.h).
#pragma once

#include <cstddef>

// Decides once how output is shown and how it is buffered: unbuffered on an
// interactive console so that a prompt without a line end is visible, buffered
// when redirected. Call before any other function here, and before any drive
// is searched: on Windows it also turns off the system's dialogs for a drive
// without a disc.
void con_open();

// Writes n bytes of the program's own Shift-JIS text.
void con_put_text(const char* sjis, size_t n);

// Writes a NUL-terminated name from the outside world: as it is into a pipe or
// a file, with its control bytes escaped on an interactive console.
// On Windows the name is in the program's form of names (UTF-8, or bytes of
// the ANSI code page: platform/host_name_win32.h); a pipe or a file gets it in
// the ANSI code page, '?' for a character the code page cannot hold, the
// bytes a name there has always been given.
void con_put_name(const char* name);

// Writes one English line of standard error, its line end included, whose
// names are in the host's form of names. POSIX hosts write its bytes as they
// are. Windows writes it on a console as wide text, through the same output
// as the program's own texts, and into a pipe or a file as UTF-8, the whole
// line in that one encoding (platform/host_name_win32.h).
void con_put_reason(const char* line);

// Reads one character of the reply; -1 at the end of input, again on every
// later call. Anything printed so far is on the console before it waits.
int con_getc();

// Called once on every way out of the process: writes out buffered output (and
// on a host where the console window would vanish with the process, waits).
void con_close();

// Writes NUL-terminated program text.
void con_text(const char* sjis);

// Writes program text that holds one "%s", with the name in its place. The name
// is inserted verbatim and is never read as a format.
void con_fill(const char* sjis_with_one_s, const char* name);
