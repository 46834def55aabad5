// New files on Windows: CreateFile with CREATE_NEW, MoveFileEx with
// MOVEFILE_REPLACE_EXISTING, and a console control handler that removes the
// armed temporary on Ctrl-C, Break and the closing of the console.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/new_file.h"

namespace {

char g_armed_path[new_file_path_cap];
bool g_armed = false;
// The handler runs on a thread of its own: arming, renaming and the handler
// take turns, so that it never removes a name that is being put in place.
CRITICAL_SECTION g_lock;
INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;

BOOL WINAPI on_console_event(DWORD /*event*/) {
  EnterCriticalSection(&g_lock);
  // The file may still be open on the main thread: it was opened with
  // FILE_SHARE_DELETE, so it goes when the process ends and closes it. The
  // lock is kept: nothing is renamed in place any more.
  if (g_armed) DeleteFileA(g_armed_path);
  // The default handler then ends the process as the event would have.
  return FALSE;
}

BOOL CALLBACK set_up(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_lock);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return TRUE;
}

void set_up_once() { InitOnceExecuteOnce(&g_once, set_up, nullptr, nullptr); }

}  // namespace

// Windows has no files without a name that can be given one later.
new_file new_file_create_unnamed(const char* /*folder*/) { return -1; }

int new_file_link(new_file /*f*/, const char* /*path*/, bool* exists) {
  *exists = false;
  return -1;
}

new_file new_file_create(const char* path, bool* exists) {
  *exists = false;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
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

int new_file_close(new_file f) { return CloseHandle(reinterpret_cast<HANDLE>(f)) != 0 ? 0 : -1; }

int new_file_replaceable(const char* path) {
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
  return (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0 ? 1 : -1;
}

int new_file_replace(const char* from, const char* to) {
  set_up_once();
  EnterCriticalSection(&g_lock);
  BOOL ok = MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
  if (ok) g_armed = false;
  LeaveCriticalSection(&g_lock);
  return ok ? 0 : -1;
}

void new_file_remove(const char* path) { DeleteFileA(path); }

void new_file_arm(const char* path) {
  set_up_once();
  EnterCriticalSection(&g_lock);
  std::snprintf(g_armed_path, sizeof g_armed_path, "%s", path);
  g_armed = true;
  LeaveCriticalSection(&g_lock);
}

void new_file_disarm() {
  set_up_once();
  EnterCriticalSection(&g_lock);
  g_armed = false;
  LeaveCriticalSection(&g_lock);
}

size_t new_file_leaf_at(const char* path) {
  // Names are in the ANSI code page: a trail byte of a double-byte character
  // may equal a separator and is no separator.
  size_t leaf = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsDBCSLeadByte(c) && path[i + 1] != '\0') {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      leaf = i + 1;
    }
  }
  return leaf;
}

unsigned long new_file_process_id() { return GetCurrentProcessId(); }

// No unnamed files here: nothing is ever copied out of one.
int new_file_copy(new_file /*from*/, new_file /*to*/) { return -1; }
