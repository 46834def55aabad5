// Where a drive letter leads on a host without drive letters.
#pragma once

#include <string>

// The directory a letter (upper or lower case) names, or "" when none. The first
// rule that applies decides:
//   1. the environment variable VELMORA_DRIVE_<LETTER> (upper case), when set
//      and not empty;
//   2. $WINEPREFIX/dosdevices/<letter>: (lower case; WINEPREFIX defaults to
//      $HOME/.wine), when it exists;
//   3. /mnt/<letter> (lower case), when it exists.
std::string drive_directory(int letter);
