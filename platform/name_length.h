// The length of a file's name as the limits on names count it.
#pragma once

#include <cstddef>

// The length of the NUL-terminated name in bytes of the host's own encoding
// of names: on POSIX hosts its bytes; on Windows, which holds names in UTF-8
// (platform/host_name_win32.h), its length in the ANSI code page, a character
// the code page cannot hold counting as one, so that a name is as long as the
// system's narrow form of it has always been.
size_t name_length(const char* name);
