// The pass over a drive's voice files, the same for every front end: the
// console asks for the letter, the web page maps one onto the picked files.
#pragma once

#include <cstdint>

// Lists the root of the drive that pattern ("%c:\\*.SND") names, extracts
// every voice file of it into the current directory and prints a result line
// after each ("Success > NAME" or "Failure > NAME"), then a failed listing
// when the root could not be listed to its end. Returns 0 once the listing
// has been walked to its end, whatever happened to each file; -1 when the
// drive is unknown, unreadable or holds nothing that matches (after printing
// that) or the listing broke off part-way. *started tells the two -1 apart:
// false when no file was listed at all.
int32_t extract_pass(const char* pattern, bool* started);
