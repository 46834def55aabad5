// Result codes and their console messages.
//
// Every operation returns a signed 32-bit result code: 0 success; -1 a failure
// that has been reported already; below -1 a specific failure with a message
// of its own (-1xx paths, names and the drive; -2xx one file, named by its
// path; -5xx arguments and memory, -6xx reading and writing, both named by the
// operation). A caller hands each result to errormes before it looks at it, so
// each failure is printed once, by the first level that holds its code.
#pragma once

#include <cstddef>
#include <cstdint>

// For a code of -1 or above: prints nothing and hands the code back. Below -1:
// prints "Error!  " and the code's message and hands back -1. Codes of -200 and
// below name something and need a name; without one, the misuse itself is
// reported as an invalid argument "in errormes". The name is printed verbatim.
int32_t errormes(int32_t code, const char* name);

// The i-th entry of the message table (0, 1, ... in order of code), for
// listings of every message such as the manual's: true with its code and its
// Shift-JIS text ("%s" for the name, ending in "\n"); false past the end.
bool errormes_entry(size_t i, int32_t* code, const char** text);
