// Console on Windows. On a console window the program's texts are converted
// from code page 932 and written as wide text, so that they show whatever the
// console's code page; names are converted from the process's ANSI code page,
// the one the directory search delivered them in. Redirected output gets the
// exact bytes, in text mode ("\n" becomes "\r\n").
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/shown_name.h"

namespace {

HANDLE g_out = nullptr;
bool g_console = false;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void write_wide(const char* s, size_t n, UINT code_page) {
  if (n == 0) return;
  int len = static_cast<int>(n);
  int wide = MultiByteToWideChar(code_page, 0, s, len, nullptr, 0);
  if (wide <= 0) return;
  std::vector<wchar_t> w(static_cast<size_t>(wide));
  MultiByteToWideChar(code_page, 0, s, len, w.data(), wide);
  DWORD written;
  WriteConsoleW(g_out, w.data(), static_cast<DWORD>(wide), &written, nullptr);
}

}  // namespace

void con_open() {
  // con_open runs first thing, before any drive is touched: an empty or
  // unready drive must reach the program as a failed search, not stop it with
  // a system dialog that asks for a disc.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  g_console = is_console(g_out);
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
    // A console with virtual-terminal processing obeys escape sequences.
    std::string shown = shown_name(name, GetACP() == CP_UTF8);
    write_wide(shown.data(), shown.size(), CP_ACP);
  } else {
    std::fputs(name, stdout);
  }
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
