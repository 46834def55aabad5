// Hosts that read no devices (Windows, where the letter is the drive itself;
// the web page; POSIX hosts other than Linux): a block device is refused as
// such, and so is any other special file, each with its reason.
#include <filesystem>

#include "platform/block_device.h"

blk_refusal blk_open(const char* path, img_file** out, uint64_t* session_lba) {
  *out = nullptr;
  *session_lba = 0;
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(path, ec);
  blk_refusal r;
  if (std::filesystem::is_block_file(st)) {
    r.why = k_blk_unsupported;
  } else if (std::filesystem::is_character_file(st)) {
    r.why = k_blk_char_device;
  } else if (std::filesystem::is_fifo(st)) {
    r.why = k_blk_fifo;
  } else if (std::filesystem::is_socket(st)) {
    r.why = k_blk_socket;
  }
  return r;
}

std::string blk_reading_group(const char* /*path*/) { return ""; }
