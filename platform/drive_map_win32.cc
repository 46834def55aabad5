// Where a drive letter leads on Windows: the mapping of the environment,
// else the real drive.
#include <string>

#include "platform/ascii.h"
#include "platform/drive_map.h"

std::string drive_directory(int letter) {
  if (!ascii_is_letter(letter)) return "";
  std::string mapped = drive_mapping(letter);
  if (!mapped.empty()) return mapped;
  // The letter as typed: a lower-case reply names the drive in lower case.
  return std::string(1, static_cast<char>(letter)) + ":\\";
}

// A letter always names a drive here; a drive without a disc says so itself.
std::string drive_unmapped_note(int /*letter*/) { return ""; }
