// Paths are bytes here, opened as they are.
#include "platform/file_open.h"

std::FILE* file_open_read(const char* path) { return std::fopen(path, "rb"); }
