// The open image file of the POSIX host, shared by the host files that open
// one: a regular file (image_file_posix.cc) or a block device
// (block_device_linux.cc), both read by img_read.
#pragma once

#include <cstdint>

struct img_file {
  int fd;
  uint64_t size;  // bytes, as when opened
};
