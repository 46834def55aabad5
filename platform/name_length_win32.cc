/*
 * Measures a name by converting it to the ANSI code page.
 */
#include <cstring>

#include "platform/host_name_win32.h"
#include "platform/name_length.h"

size_t name_length(const char* name) { return ansi_from_host(name, std::strlen(name)).size(); }
