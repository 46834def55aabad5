#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ascii.h"
#include "platform/drive_map.h"

namespace {

const char* env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

bool is_there(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

}  // namespace

std::string drive_directory(int letter) {
  if (!ascii_is_letter(letter)) return "";
  char lower = static_cast<char>(ascii_lower(static_cast<unsigned char>(letter)));

  std::string mapped = drive_mapping(letter);
  if (!mapped.empty()) return mapped;

  std::string prefix;
  if (const char* wp = env_nonempty("WINEPREFIX")) {
    prefix = wp;
  } else if (const char* home = env_nonempty("HOME")) {
    prefix = std::string(home) + "/.wine";
  }
  if (!prefix.empty()) {
    std::string dos = prefix + "/dosdevices/" + lower + ":";
    if (is_there(dos)) return dos;
  }

  std::string mnt = std::string("/mnt/") + lower;
  if (is_there(mnt)) return mnt;
  return "";
}
