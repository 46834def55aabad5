// Where a drive letter leads: a folder to list, or a disc image file.
#pragma once

#include <string>

// The environment's mapping of a letter (upper or lower case): the value of
// VELMORA_DRIVE_<LETTER> (upper case) when set and not empty, else "". It may
// name a folder or a disc image file, on every host, and on Linux a block
// device that holds a disc.
std::string drive_mapping(int letter);

// The host's half of drive_mapping: the value of the environment variable
// name, "" when unset. On Windows it is read wide and given in UTF-8, the
// program's form of names there (platform/host_name_win32.h): every path
// Windows can hold is kept exactly, and no look-alike of best fit ever names
// another folder or image.
std::string drive_env(const char* name);

// The folder a letter names, or "" when none. The first rule that applies
// decides:
//   1. drive_mapping(letter);
// on POSIX hosts, which have no drive letters:
//   2. $WINEPREFIX/dosdevices/<letter>: (lower case; WINEPREFIX defaults to
//      $HOME/.wine), when it exists;
//   3. /mnt/<letter> (lower case), when it exists;
// on Windows:
//   2. the drive itself, "<letter>:\" with the letter as typed.
std::string drive_directory(int letter);

// What the letter's mapping names: -1 no mapping; 0 nothing that exists; 1 a
// folder; 2 something else (a file, a device).
int drive_mapped_kind(int letter);

// One English line, with its line end, for standard error once the letter
// led to nothing that could be searched, saying why: its mapping names
// nothing that exists, or a file that did not open as a disc image (ask only
// once it did not); or, on POSIX hosts, it maps to nothing at all, naming the
// places looked at and how to map it. "" when the letter leads to a folder
// (an empty one included) or no letter was given.
std::string drive_note(int letter);

// The host's half of drive_note for a letter without a mapping: "" where the
// letter leads somewhere (on Windows, always).
std::string drive_unmapped_note(int letter);

// The host's look at what a mapping names, the path in the host's own
// form of names (on Windows UTF-8, looked up by its wide name): 0 nothing
// there, 1 a folder, 2 anything else.
int drive_path_kind(const std::string& path);
