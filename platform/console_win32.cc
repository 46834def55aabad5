// Console on Windows. On a console window the program's texts are converted
// from code page 932 and written as wide text, so that they show whatever the
// console's code page; names are converted from the program's form of names
// (UTF-8, or bytes of the ANSI code page: platform/host_name_win32.h).
// Redirected output gets the program's texts as their exact bytes, in text
// mode ("\n" becomes "\r\n"), and names in the ANSI code page, the bytes it
// has always been given.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host_name_win32.h"
#include "platform/shown_name.h"

namespace {

HANDLE g_out = nullptr;
bool g_console = false;
HANDLE g_err = nullptr;
bool g_err_console = false;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void write_wide(HANDLE to, const std::wstring& w) {
  DWORD written;
  if (!w.empty()) WriteConsoleW(to, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
}

void write_wide(const char* s, size_t n, UINT code_page) {
  if (n == 0) return;
  int len = static_cast<int>(n);
  int wide = MultiByteToWideChar(code_page, 0, s, len, nullptr, 0);
  if (wide <= 0) return;
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(code_page, 0, s, len, w.data(), wide);
  write_wide(g_out, w);
}

}  // namespace

void con_open() {
  // con_open runs first thing, before any drive is touched: an empty or
  // unready drive must reach the program as a failed search, not stop it with
  // a system dialog that asks for a disc.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  g_console = is_console(g_out);
  g_err = GetStdHandle(STD_ERROR_HANDLE);
  g_err_console = is_console(g_err);
}

void con_put_text(const char* sjis, size_t n) {
  if (g_console) {
    write_wide(sjis, n, 932);
  } else {
    std::fwrite(sjis, 1, n, stdout);
  }
}

void con_put_name(const char* name) {
  if (g_console) {
    // A console with virtual-terminal processing obeys escape sequences, and
    // the C1 controls of a UTF-8 name.
    std::string shown = shown_name(name, host_is_utf8(name, std::strlen(name)));
    std::wstring w;
    if (wide_from_host(shown, &w)) write_wide(g_out, w);
  } else {
    std::fputs(ansi_from_host(name, std::strlen(name)).c_str(), stdout);
  }
}

void con_put_reason(const char* line) {
  std::wstring w;
  if (!wide_from_host(line, std::strlen(line), &w)) {
    std::fputs(line, stderr);
    return;
  }
  if (g_err_console) {
    std::fflush(stdout);
    write_wide(g_err, w);
    return;
  }
  // One encoding for the whole line, whatever its names came from.
  std::string utf8 = host_from_wide(w);
  std::fputs(utf8.c_str(), stderr);
}

int con_getc() {
  std::fflush(stdout);
  int c = std::getchar();
  return c == EOF ? -1 : c;
}

void con_close() {
  std::fflush(stdout);
  // Started by a double click, the program owns a console window of its own,
  // which would close with the process before anyone could read the result
  // lines. Only then, and only with the reply typed on that console, wait.
  DWORD owners[2];
  if (!g_console || !is_console(GetStdHandle(STD_INPUT_HANDLE)) ||
      GetConsoleProcessList(owners, 2) != 1) {
    return;
  }
  con_text("\nPress Enter to close this window.\n");
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}
