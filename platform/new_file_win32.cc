// New files on Windows: CreateFileW with CREATE_NEW, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING, and a console control handler that removes the
// armed temporary on Ctrl-C, Break and the closing of the console.
//
// While a new file is open it is also marked for deletion (its disposition),
// so that the system removes it if the process ends before it is closed,
// however it ends: Wine ends the process on a closed terminal with SIGHUP,
// and no handler of the console runs then. The mark is taken back when the
// file is closed, just before it is put in place. It is set by a call of its
// own right after the create: a delete-on-close set by the create itself
// cannot be taken back on every system this runs on (Wine, Windows before
// 10), and the file could then never be put in place. What a hard kill leaves
// in the two moments between, new_file_sweep removes at the next run.
//
// Names arrive in the program's form (platform/host_name_win32.h) and are used by the "\\?\" form
// of their full path: a temporary's name is longer than its WAV's, and in a folder where the WAV's
// full name just fits the classic 260-character limit, the temporary's would not.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/host_name_win32.h"
#include "platform/new_file.h"

namespace {

// Room for the longest full path Windows has.
constexpr size_t k_long_cap = 32768;

// The temporary this process created and has not yet put in place or
// disarmed: its full path, for the handler, which must not allocate.
wchar_t g_armed_path[k_long_cap];
bool g_armed = false;
// The open new file marked for deletion, whose mark its close takes back.
HANDLE g_marked = INVALID_HANDLE_VALUE;
// The handler runs on a thread of its own. Creating a temporary, arming it,
// renaming it and the handler take turns: the handler never removes a name
// that is being put in place, nor misses a file being created, and a name is
// armed only from the moment its create succeeded, so that a planted file or
// another's that the create found in the way is never removed.
CRITICAL_SECTION g_lock;
INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;

BOOL WINAPI on_console_event(DWORD /*event*/) {
  EnterCriticalSection(&g_lock);
  // The file may still be open on the main thread: it was opened with
  // FILE_SHARE_DELETE, so it goes when the process ends and closes it. The
  // lock is kept: nothing is created or renamed in place any more.
  if (g_armed) DeleteFileW(g_armed_path);
  // The default handler then ends the process as the event would have.
  return FALSE;
}

BOOL CALLBACK set_up(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_lock);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return TRUE;
}

void set_up_once() { InitOnceExecuteOnce(&g_once, set_up, nullptr, nullptr); }

// Sets or takes back the file's mark for deletion when its last handle
// closes.
bool mark_for_deletion(HANDLE h, bool deleted) {
  FILE_DISPOSITION_INFO d{};
  d.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d) != 0;
}

// The "\\?\" form of the full path of a path in the program's form: "\\?\C:\x\y",
// "\\?\UNC\host\share\y". False when the path does not decode, has no full
// form or names a device.
bool long_path(const char* path, std::wstring* out) {
  std::wstring wide;
  if (!wide_from_host(path, std::strlen(path), &wide)) return false;
  if (wide.compare(0, 4, L"\\\\?\\") == 0) {
    *out = wide;
    return out->size() < k_long_cap;
  }
  DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0 || need >= k_long_cap) return false;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return false;
  full.resize(got);
  if (full.compare(0, 4, L"\\\\.\\") == 0) return false;  // a device ("CON") is no file of ours
  if (full.compare(0, 4, L"\\\\?\\") == 0) {
    *out = full;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    *out = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *out = L"\\\\?\\" + full;
  }
  return out->size() < k_long_cap;
}

}  // namespace

// Windows has no files without a name that can be given one later.
new_file new_file_create_unnamed(const char* /*folder*/) { return -1; }

int new_file_link(new_file /*f*/, const char* /*path*/, bool* exists) {
  *exists = false;
  return -1;
}

new_file new_file_create(const char* path, bool* exists) {
  *exists = false;
  std::wstring at;
  if (!long_path(path, &at)) return -1;
  set_up_once();
  // The create and the arming are one turn of the lock: a Ctrl-C either comes
  // first, and the create then never runs, or finds the file armed.
  EnterCriticalSection(&g_lock);
  // DELETE for the mark for deletion, FILE_READ_ATTRIBUTES for its identity.
  HANDLE h = CreateFileW(at.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD e = GetLastError();
  if (h != INVALID_HANDLE_VALUE) {
    std::wmemcpy(g_armed_path, at.c_str(), at.size() + 1);
    g_armed = true;
    // Where the file system has no such mark, the handler alone removes it.
    if (mark_for_deletion(h, true)) g_marked = h;
  }
  LeaveCriticalSection(&g_lock);
  if (h == INVALID_HANDLE_VALUE) {
    *exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
    return -1;
  }
  return reinterpret_cast<new_file>(h);
}

namespace {

bool write_all(HANDLE h, const uint8_t* p, size_t n) {
  while (n > 0) {
    DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD put = 0;
    if (WriteFile(h, p, chunk, &put, nullptr) == 0 || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

}  // namespace

int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len) {
  HANDLE h = reinterpret_cast<HANDLE>(f);
  return write_all(h, head, head_len) && write_all(h, body, body_len) ? 0 : -1;
}

int new_file_close(new_file f) {
  HANDLE h = reinterpret_cast<HANDLE>(f);
  bool kept = true;
  if (h == g_marked) {
    // In turn with the handler: once it has run, the mark stays and the
    // file goes with the process.
    EnterCriticalSection(&g_lock);
    kept = mark_for_deletion(h, false);
    g_marked = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&g_lock);
  }
  // A mark that could not be taken back removes the file as it closes: it
  // cannot be put in place, and the caller hears of a failure.
  return CloseHandle(h) != 0 && kept ? 0 : -1;
}

namespace {

bool identity_of(HANDLE h, new_file_id* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  *out = new_file_id{info.dwVolumeSerialNumber,
                     (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
  return true;
}

}  // namespace

int new_file_replaceable(const char* path, new_file_id* id) {
  std::wstring at;
  if (!long_path(path, &at)) return -1;
  DWORD a = GetFileAttributesW(at.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  if (id != nullptr) *id = new_file_id{};
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
  if ((a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return -1;
  if (id != nullptr) {
    // Opened to read its attributes alone, shared every way so that nothing
    // another holds open is in the way. (Wine shows a link of the host as
    // what it leads to.)
    HANDLE h = CreateFileW(at.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      identity_of(h, id);
      CloseHandle(h);
    }
  }
  return 1;
}

int new_file_identity(new_file f, new_file_id* out) {
  return identity_of(reinterpret_cast<HANDLE>(f), out) ? 0 : -1;
}

int new_file_replace(const char* from, const char* to) {
  std::wstring old_at, new_at;
  if (!long_path(from, &old_at) || !long_path(to, &new_at)) return -1;
  set_up_once();
  EnterCriticalSection(&g_lock);
  BOOL ok = MoveFileExW(old_at.c_str(), new_at.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (ok) g_armed = false;
  LeaveCriticalSection(&g_lock);
  return ok ? 0 : -1;
}

void new_file_remove(const char* path) {
  std::wstring at;
  if (!long_path(path, &at)) return;
  set_up_once();
  EnterCriticalSection(&g_lock);
  if (DeleteFileW(at.c_str()) != 0 && g_armed && at == g_armed_path) g_armed = false;
  LeaveCriticalSection(&g_lock);
}

// The create arms what it makes (see new_file_create): a name armed before
// its create succeeded may be another's file, and one armed after it would
// leave a moment in which a Ctrl-C leaves the temporary behind.
void new_file_arm(const char* /*path*/) {}

void new_file_disarm() {
  set_up_once();
  EnterCriticalSection(&g_lock);
  g_armed = false;
  LeaveCriticalSection(&g_lock);
}

size_t new_file_leaf_at(const char* path) {
  // In UTF-8 every byte of a character beyond ASCII is 0x80 or more; in a
  // name of the ANSI code page a trail byte of a double-byte character may
  // equal a separator and is no separator.
  const bool utf8 = host_is_utf8(path, std::strlen(path));
  size_t leaf = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (!utf8 && IsDBCSLeadByte(c) && path[i + 1] != '\0') {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      leaf = i + 1;
    }
  }
  return leaf;
}

unsigned long new_file_process_id() { return GetCurrentProcessId(); }

namespace {

// The process number of a temporary's name ".<anything>.<pid>-<n>.tmp", or
// 0 when the name is not of that pattern.
DWORD temporary_pid(const std::wstring& name) {
  const std::wstring tail = L".tmp";
  if (name.size() < 8 || name[0] != L'.' || name.compare(name.size() - 4, 4, tail) != 0) return 0;
  size_t end = name.size() - 4, i = end;
  while (i > 0 && name[i - 1] >= L'0' && name[i - 1] <= L'9') --i;
  if (i == end || i == 0 || name[i - 1] != L'-') return 0;
  size_t dash = --i;
  while (i > 0 && name[i - 1] >= L'0' && name[i - 1] <= L'9') --i;
  if (i == dash || i < 2 || name[i - 1] != L'.' || dash - i > 10) return 0;
  unsigned long long pid = std::wcstoull(name.substr(i, dash - i).c_str(), nullptr, 10);
  return pid == 0 || pid > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(pid);
}

// Whether the process pid still runs (or may: one that this user may not
// ask about counts as running).
bool process_runs(DWORD pid) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (p == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  bool runs = GetExitCodeProcess(p, &code) == 0 || code == STILL_ACTIVE;
  CloseHandle(p);
  return runs;
}

}  // namespace

void new_file_sweep(const char* folder) {
  std::wstring at;
  if (!long_path(folder[0] != '\0' ? folder : ".", &at)) return;
  if (at.back() != L'\\') at += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((at + L".*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  const DWORD me = GetCurrentProcessId();
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    const DWORD pid = temporary_pid(name);
    if (pid == 0 || pid == me || process_runs(pid)) continue;
    // Opened shared with no one: a temporary some process still writes (one
    // of another machine on a share, under the same number) is open, and the
    // open fails. Removed as this handle closes, the file itself and no link.
    HANDLE f = CreateFileW((at + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  } while (FindNextFileW(h, &found) != 0);
  FindClose(h);
}

// No unnamed files here: nothing is ever copied out of one.
int new_file_copy(new_file /*from*/, new_file /*to*/) { return -1; }
