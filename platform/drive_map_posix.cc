/*
 * Resolves a drive letter to a path from the environment's mapping, the Wine drive or /mnt, in
 * that order, and words the line shown when none of them answers. A mapping is returned without a
 * look at the disk, while the two fallbacks must exist. The note repeats the same search and stays
 * empty if it now finds a place. Nothing is cached, so each call reads the environment and file
 * system afresh.
 */
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ascii.h"
#include "platform/drive_map.h"
#include "platform/shown_name.h"

namespace {

const char* env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

// With the error code passed, a path that cannot be examined counts as absent instead of throwing.
bool is_there(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

}  // namespace

int drive_path_kind(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(path, ec);
  // status follows links: a link to a folder gives 1, a dangling one 0.
  if (!std::filesystem::exists(st)) return 0;
  return std::filesystem::is_directory(st) ? 1 : 2;
}

std::string drive_env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

namespace {

// The Wine drive a letter would be, or "" without WINEPREFIX and HOME.
std::string wine_drive(char lower) {
  std::string prefix;
  if (const char* wp = env_nonempty("WINEPREFIX")) {
    prefix = wp;
  } else if (const char* home = env_nonempty("HOME")) {
    prefix = std::string(home) + "/.wine";
  }
  // For 'd' with HOME=/home/u and no WINEPREFIX: /home/u/.wine/dosdevices/d:
  return prefix.empty() ? "" : prefix + "/dosdevices/" + lower + ":";
}

}  // namespace

std::string drive_directory(int letter) {
  if (!ascii_is_letter(letter)) return "";
  char lower = static_cast<char>(ascii_lower(static_cast<unsigned char>(letter)));

  std::string mapped = drive_mapping(letter);
  // Returned even if it does not exist, so a mistyped mapping is never silently replaced by a
  // fallback.
  if (!mapped.empty()) return mapped;

  std::string dos = wine_drive(lower);
  if (!dos.empty() && is_there(dos)) return dos;

  std::string mnt = std::string("/mnt/") + lower;
  if (is_there(mnt)) return mnt;
  return "";
}

std::string drive_unmapped_note(int letter) {
  if (!ascii_is_letter(letter) || !drive_directory(letter).empty()) return "";
  char lower = static_cast<char>(ascii_lower(static_cast<unsigned char>(letter)));
  char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  std::string var = std::string("VELMORA_DRIVE_") + upper;
  // WINEPREFIX comes from the environment: shown as every path of a line is.
  std::string dos = shown_in_line(wine_drive(lower).c_str());
  std::string places = dos.empty() ? std::string("/mnt/") + lower + " does not exist"
                                   : "neither " + dos + " nor /mnt/" + lower + " exists";
  // The drive's device first, as the README begins with it.
  return "velmora-voice: drive " + std::string(1, upper) + " is not mapped: " + var +
         " is not set and " + places + "; set " + var +
         " to the disc's drive, folder or image, e.g. " + var + "=/dev/sr0 velmora-voice\n";
}
