// Names are bytes here.
#include <cstring>

#include "platform/name_length.h"

size_t name_length(const char* name) { return std::strlen(name); }
