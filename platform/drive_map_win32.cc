// Where a drive letter leads on Windows: the mapping of the environment,
// else the real drive.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/drive_map.h"
#include "platform/host_name_win32.h"

std::string drive_env(const char* name) {
  // Read wide: the ANSI form of the environment is made with best fit
  // ("voicé.iso" would come back as "voice.iso" under code page 932, another
  // image) and loses every character beyond the code page.
  std::wstring wname(name, name + std::char_traits<char>::length(name));
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::vector<wchar_t> value(n);
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  if (got == 0 || got >= n) return "";
  return host_from_wide(std::wstring(value.data(), got));
}

std::string drive_directory(int letter) {
  if (!ascii_is_letter(letter)) return "";
  std::string mapped = drive_mapping(letter);
  if (!mapped.empty()) return mapped;
  // The letter as typed: a lower-case reply names the drive in lower case.
  return std::string(1, static_cast<char>(letter)) + ":\\";
}

int drive_path_kind(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !wide_from_host(path, &wide)) return 0;
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  return (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 2;
}

std::string drive_unmapped_note(int letter) {
  if (!ascii_is_letter(letter)) return "";
  const char upper = static_cast<char>(ascii_upper(static_cast<unsigned char>(letter)));
  const std::string var = std::string("VELMORA_DRIVE_") + upper;
  const wchar_t root[] = {static_cast<wchar_t>(upper), L':', L'\\', L'\0'};
  if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
    return "velmora-voice: there is no drive " + std::string(1, upper) + ": and " + var +
           " is not set; set " + var + " to the disc's folder or image, e.g. set " + var +
           "=C:\\rips\\disc.iso\n";
  }
  // A drive whose volume cannot be asked for has no disc in it (a removable
  // drive answers ERROR_NOT_READY; Wine's empty CD drive the same).
  if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) == 0 &&
      GetLastError() == ERROR_NOT_READY) {
    return "velmora-voice: " + std::string(1, static_cast<char>(letter)) +
           ":\\, a drive with no disc in it\n";
  }
  return "";
}
