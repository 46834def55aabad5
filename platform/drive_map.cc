// The mapping the environment gives a letter, the same on every host.
#include <string>

#include "platform/ascii.h"
#include "platform/drive_map.h"

// The letter is folded to upper case, so 'd' and 'D' both read VELMORA_DRIVE_D; anything but a
// letter gives "" before the environment is asked.
std::string drive_mapping(int letter) {
  if (!ascii_is_letter(letter)) return "";
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string var = std::string("VELMORA_DRIVE_") + upper;
  return drive_env(var.c_str());
}

int drive_mapped_kind(int letter) {
  std::string mapped = drive_mapping(letter);
  // Settled before the host looks at the path, so 0 is left to mean a mapping that is set but
  // leads to nothing.
  if (mapped.empty()) return -1;
  return drive_path_kind(mapped);
}

std::string drive_note(int letter) {
  if (!ascii_is_letter(letter)) return "";
  std::string mapped = drive_mapping(letter);
  if (mapped.empty()) return drive_unmapped_note(letter);
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string said = std::string("velmora-voice: VELMORA_DRIVE_") + upper + " is " + mapped;
  switch (drive_mapped_kind(letter)) {
    case 0:
      return said + ", which does not exist\n";
    case 2:
      return said +
             ", which cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, CloneCD, "
             "Alcohol, Nero or CHD)\n";
    // A mapped folder (kind 1) ends here: it could be listed, so there is nothing to explain.
    default:
      return "";
  }
}
