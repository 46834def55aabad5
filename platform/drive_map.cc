// The mapping the environment gives a letter, the same on every host.
#include <filesystem>
#include <string>

#include "platform/ascii.h"
#include "platform/block_device.h"
#include "platform/drive_map.h"
#include "platform/image_file.h"

std::string drive_mapping(int letter) {
  if (!ascii_is_letter(letter)) return "";
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string var = std::string("VELMORA_DRIVE_") + upper;
  return drive_env(var.c_str());
}

std::string drive_note(int letter) {
  if (!ascii_is_letter(letter)) return "";
  std::string mapped = drive_mapping(letter);
  if (mapped.empty()) return drive_unmapped_note(letter);
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string said = std::string("velmora-voice: VELMORA_DRIVE_") + upper + " is " + mapped;
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(mapped, ec);
  if (!std::filesystem::exists(st)) return said + ", which does not exist\n";
  // A device is asked again what stands in the way; one that opens now held
  // no file system that could be read.
  img_file* device = nullptr;
  uint64_t session_lba = 0;
  blk_refusal r = blk_open(mapped.c_str(), &device, &session_lba);
  if (r.why == k_blk_opened) {
    img_close(device);
    r.why = k_blk_no_file_system;
  }
  if (r.why != k_blk_not_device) return said + ", " + blk_reason(r, mapped.c_str()) + "\n";
  if (!std::filesystem::is_directory(st)) {
    return said + ", which cannot be opened as a disc image (ISO, raw BIN/IMG or CUE sheet)\n";
  }
  return "";
}
