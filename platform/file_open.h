// Opening a file of the drive for a plain read, as the C library's stream.
#pragma once

#include <cstdio>

// Opens path for reading in binary mode (no line-end translation): fopen's
// "rb". On Windows the path is in the program's form of names
// (platform/host_name_win32.h) and is opened wide, so that any name the file
// system can hold is opened, whatever the ANSI code page. nullptr when it
// does not open.
std::FILE* file_open_read(const char* path);
