// Where a drive letter leads on Windows: the mapping of the environment,
// else the real drive.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ansi_name_win32.h"
#include "platform/ascii.h"
#include "platform/drive_map.h"

std::string drive_env(const char* name) {
  // The ANSI form of the environment is made with best fit: "voicé.iso"
  // would come back as "voice.iso" under code page 932, another image.
  std::wstring wname(name, name + std::char_traits<char>::length(name));
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::vector<wchar_t> value(n);
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  if (got == 0 || got >= n) return "";
  std::vector<char> out(static_cast<size_t>(got) * 4 + 1);
  if (ansi_from_wide(value.data(), got, out.data(), out.size()) < 0) return "";
  return out.data();
}

std::string drive_directory(int letter) {
  if (!ascii_is_letter(letter)) return "";
  std::string mapped = drive_mapping(letter);
  if (!mapped.empty()) return mapped;
  // The letter as typed: a lower-case reply names the drive in lower case.
  return std::string(1, static_cast<char>(letter)) + ":\\";
}

int drive_path_kind(const std::string& path) {
  // The narrow forms of the file functions would take the path as UTF-8 or
  // with best fit, not as the code page's own text.
  std::wstring wide;
  if (path.empty() || !wide_from(CP_ACP, path.data(), path.size(), &wide)) return 0;
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  return (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 2;
}

// A letter always names a drive here; a drive without a disc says so itself.
std::string drive_unmapped_note(int /*letter*/) { return ""; }
