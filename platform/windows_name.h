// Whether a Windows system can hold a text as one file name in a folder.
//
// The page's WAVs are saved onto the user's own system, most often Windows,
// whatever the browser runs on: a disc's name that Windows cannot hold must
// fail as a write there, as the Windows program's own does, and never be
// saved as another name, a path into a subfolder or an alternate stream.
#pragma once

#include <cstddef>

// name: len bytes of UTF-8 (no terminator needed). False for an empty name;
// one of more than 255 UTF-16 units; a control byte (0x00-0x1F) or one of
// < > : " / \ | ? *; a last character that is a dot or a space (Windows drops
// it); a reserved device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 with
// the superscript digits 1-3 too, CONIN$, CONOUT$), in any case, alone or
// before an extension or trailing spaces.
bool windows_holds_name(const char* name, size_t len);
