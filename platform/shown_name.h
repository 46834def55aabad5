// How a name from outside (a file name from the disc, a folder from the
// environment) is shown on an interactive console.
//
// A terminal obeys control bytes: a name holding ESC sequences or a carriage
// return could retitle the window, clear the screen or forge a result line.
// So on a terminal each control byte (0x00-0x1F, 0x7F) is shown as "\xHH",
// two lower-case hex digits. With c1 set, the two-byte UTF-8 form of a C1
// control (C2 80 to C2 9F) is shown the same way, byte by byte: a terminal
// that reads UTF-8 obeys it, whatever locale the program was given, so POSIX
// terminals always get it escaped; a Windows console only in the UTF-8 code
// page. Every other byte is kept, so Shift-JIS and UTF-8 names read as they
// are. Output into a pipe or a file is never escaped.
#pragma once

#include <string>

std::string shown_name(const char* name, bool c1);

// A name or path as a reason line on standard error shows it, on a terminal
// and in a pipe alike (the line may be read on a terminal later): as
// shown_name with c1 set, and, unless the whole name is valid Shift-JIS, each
// byte 0x80-0x9F outside a valid UTF-8 sequence too, which a terminal that
// reads 8-bit controls obeys (0x9B is CSI). Valid UTF-8 and Shift-JIS names
// read as they are.
std::string shown_in_line(const char* name);
