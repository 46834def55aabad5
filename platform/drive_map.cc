// The mapping the environment gives a letter, the same on every host.
#include <cstdlib>
#include <string>

#include "platform/ascii.h"
#include "platform/drive_map.h"

std::string drive_mapping(int letter) {
  if (!ascii_is_letter(letter)) return "";
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string var = std::string("VELMORA_DRIVE_") + upper;
  const char* v = std::getenv(var.c_str());
  return (v != nullptr && v[0] != '\0') ? v : "";
}
