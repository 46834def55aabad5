// A disc's name as the page's text: the names of a Joliet tree and of a
// picked folder come to the core as UTF-8, those of a primary ISO 9660 tree
// as the bytes the disc holds, which Japanese discs write in Shift-JIS and
// the Windows program reads under code page 932. Its WAVs' names, in the list,
// in the ZIP and in the write's checks, must be the text the log shows.
#pragma once

#include <string>

// Decodes the text at name (ended by a NUL) into UTF-8 in *out: kept as it
// is where it is UTF-8, else read as Shift-JIS (code page 932), so that
// "\x83\x5C" is "ソ", never a backslash. The log's names are read by the same
// rule. False, with *out empty, when the bytes are neither.
bool disc_name_utf8(const char* name, std::string* out);
