// Running the program and converting texts on Windows (and under Wine).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/iso_writer.h"

namespace fs = std::filesystem;

std::string sjis(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  int m = WideCharToMultiByte(932, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(932, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  if (utf8.size() > 0 && m == 0) std::abort();
  return out;
}

namespace {

// Under Wine the build's paths are Unix paths; drive Z: is the Unix root.
std::string windows_path(std::string p) {
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

std::string fold_line_ends(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (raw[i] == '\n') {
      out += "<LF>";
    } else {
      out += raw[i];
    }
  }
  return out;
}

}  // namespace

namespace {

// UTF-8, else the ANSI code page: a test may give a mapping either way.
std::wstring wide_of(const std::string& text) {
  const int len = static_cast<int>(text.size());
  UINT cp = CP_UTF8;
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text.data(), len, nullptr, 0);
  if (n <= 0) {
    cp = CP_ACP;
    n = MultiByteToWideChar(cp, 0, text.data(), len, nullptr, 0);
  }
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, text.data(), len, w.data(), n);
  return w;
}

}  // namespace

run_result run_program(const run_options& options) {
  // The environment goes over wide, options.env's values read as UTF-8 where
  // they are UTF-8:
  // a mapping may hold a name beyond the ANSI code page.
  std::map<std::wstring, std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
      std::wstring kv = e;
      size_t eq = kv.find(L'=', 1);
      if (eq != std::wstring::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [k, v] : options.env) vars[wide_of(k)] = wide_of(v);
  std::wstring env;
  for (const auto& [k, v] : vars) env += k + L"=" + v + L'\0';
  env += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0) ||
      !CreatePipe(&out_read, &out_write, &inherit, 0)) {
    std::abort();
  }
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  // Standard error into a file of its own: read after the end, it can never
  // fill a pipe that nobody reads while standard output is read.
  wchar_t tmp_dir[MAX_PATH], err_path[MAX_PATH];
  if (GetTempPathW(MAX_PATH, tmp_dir) == 0 || GetTempFileNameW(tmp_dir, L"vve", 0, err_path) == 0)
    std::abort();
  HANDLE err =
      CreateFileW(err_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (err == INVALID_HANDLE_VALUE) std::abort();

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read;
  si.hStdOutput = out_write;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring exe = wide_of(windows_path(VV_PROGRAM));
  std::wstring cmd = L"\"" + exe + L"\"";
  std::wstring cwd = options.cwd.empty() ? std::wstring() : wide_of(windows_path(options.cwd));
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      env.data(), cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
    std::abort();
  }
  CloseHandle(in_read);
  CloseHandle(out_write);
  DWORD put;
  if (!options.reply.empty()) {
    WriteFile(in_write, options.reply.data(), static_cast<DWORD>(options.reply.size()), &put,
              nullptr);
  }
  CloseHandle(in_write);
  std::string raw;
  char buf[4096];
  DWORD got;
  while (ReadFile(out_read, buf, sizeof buf, &got, nullptr) && got > 0) raw.append(buf, got);
  CloseHandle(out_read);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string err_text;
  SetFilePointer(err, 0, nullptr, FILE_BEGIN);
  while (ReadFile(err, buf, sizeof buf, &got, nullptr) && got > 0) err_text.append(buf, got);
  CloseHandle(err);
  return {fold_line_ends(raw), static_cast<int>(code & 0xFF), fold_line_ends(err_text)};
}

char test_drive_letter() {
  const char* d = std::getenv("VV_TEST_DRIVE");
  return (d != nullptr && d[0] != '\0') ? d[0] : 'W';
}

run_result run_on_drive(const std::string& disc_dir, const std::string& out_dir,
                        const std::string& reply) {
  // The test drive is one fixed folder: it is emptied and the fixture copied
  // in. The tests of this build hold a lock on it (tests/CMakeLists.txt).
  const std::string root = std::string(1, test_drive_letter()) + ":\\";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
  fs::copy(disc_dir, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  run_options o;
  o.reply = reply;
  o.cwd = out_dir;
  return run_program(o);
}

std::string path_on_drive(const std::string& /*disc_dir*/, const std::string& name) {
  return std::string(1, test_drive_letter()) + ":\\" + name;
}

bool make_iso(const std::string& dir, const std::string& iso, bool joliet) {
  // The file names in the order genisoimage gives them: sorted.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<iso_file> files;
  for (const std::string& n : names) {
    iso_file f;
    f.name = n;
    f.data = read_bytes(dir + "/" + n);
    files.push_back(f);
  }
  return !ec && write_bytes(iso, iso_image(files, joliet).image);
}

run_result run_on_image(const std::string& path, const std::string& out_dir) {
  run_options o;
  o.reply = std::string(1, test_drive_letter()) + "\n";
  o.env[std::string("VELMORA_DRIVE_") + test_drive_letter()] = windows_path(path);
  o.cwd = out_dir;
  return run_program(o);
}

std::string path_in_image(const std::string& path, const std::string& name) {
  return windows_path(path) + "\\" + name;
}

namespace {

// Under Wine: the host's path of a Windows path, or empty elsewhere.
std::string unix_path(const std::string& p) {
  using to_unix = char*(CDECL*)(LPCWSTR);
  auto convert = reinterpret_cast<to_unix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return "";
  std::wstring w(p.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, p.c_str(), -1, w.data(), static_cast<int>(w.size()));
  char* u = convert(w.c_str());
  if (u == nullptr) return "";
  std::string out = u;
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

}  // namespace

bool make_symlink(const std::string& target, const std::string& link) {
  // Unprivileged creation needs developer mode on Windows. Wine 8 reports
  // success and makes nothing, hence the look at what is there afterwards.
  const DWORD flags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const std::string at = windows_path(link);
  if (CreateSymbolicLinkA(at.c_str(), windows_path(target).c_str(), flags) != 0) {
    DWORD a = GetFileAttributesA(at.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    DeleteFileA(at.c_str());
  }
  // Under Wine the link is the host's own, made by the host's ln, which Wine
  // starts as it starts a Windows program. Wine does not say when such a
  // program ends, so the link is waited for; one to nothing would not show,
  // and is not tried.
  const std::string win_target = windows_path(target);
  if (GetFileAttributesA(win_target.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const std::string from = unix_path(at), to = unix_path(win_target);
  // Wine hands the command line to the host program split at blanks, quotes
  // included: paths with blanks are not tried.
  auto plain = [](const std::string& p) {
    return !p.empty() && p.find_first_of(" \t\"") == std::string::npos;
  };
  if (!plain(from) || !plain(to)) return false;
  std::string cmd = "/bin/ln -s " + to + " " + from;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int i = 0; i < 200; ++i) {
    if (GetFileAttributesA(at.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(10);
  }
  return false;
}

namespace {

// Starts a program of the host under Wine, as make_symlink starts ln, on
// arguments without blanks. Wine does not say when such a program ends.
bool start_host(const std::string& cmd) {
  if (cmd.find_first_of("\t\"") != std::string::npos) return false;
  std::string line = cmd;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return true;
}

bool listing_shows(const std::string& folder, const std::string& name) {
  std::wstring pattern(folder.begin(), folder.end());
  pattern += pattern.empty() || pattern.back() != L'\\' ? L"\\*" : L"*";
  const std::wstring want(name.begin(), name.end());
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  bool there = false;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      there = there || want == found.cFileName;
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  return there;
}

// Waits until the folder's listing shows the name, or no longer does.
bool wait_listing(const std::string& folder, const std::string& name, bool shown) {
  for (int i = 0; i < 200; ++i) {
    if (listing_shows(folder, name) == shown) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

bool host_copy_as(const std::string& from, const std::string& folder, const std::string& name) {
  const std::string src = unix_path(windows_path(from)), dir = unix_path(windows_path(folder));
  if (src.empty() || dir.empty() || name.find(' ') != std::string::npos) return false;
  return start_host("/bin/cp " + src + " " + dir + "/" + name) && wait_listing(folder, name, true);
}

bool host_remove(const std::string& folder, const std::string& name) {
  const std::string dir = unix_path(windows_path(folder));
  if (dir.empty() || name.find(' ') != std::string::npos) return false;
  return start_host("/bin/rm -f " + dir + "/" + name) && wait_listing(folder, name, false);
}

bool host_run_script(const std::string& folder, const std::string& script,
                     const std::string& done_name, int seconds) {
  const std::string dir = unix_path(windows_path(folder));
  if (dir.empty() || dir.find(' ') != std::string::npos) return false;
  const std::string file = folder + "/host-run.sh";
  if (!write_bytes(file, bytes(script.begin(), script.end()))) return false;
  if (!start_host("/bin/sh " + dir + "/host-run.sh")) return false;
  for (int i = 0; i < seconds * 20; ++i) {
    if (listing_shows(folder, done_name)) return true;
    Sleep(50);
  }
  return false;
}

bool read_only_is_enforced() { return true; }
