// Console on POSIX hosts: standard input and output, with the program's
// Shift-JIS texts shown as UTF-8 on a UTF-8 terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/shown_name.h"
#include "platform/terminal_text.h"

namespace {
bool g_terminal = false;
bool g_show_utf8 = false;
}  // namespace

void con_open() {
  if (isatty(STDOUT_FILENO) == 1) {
    g_terminal = true;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    g_show_utf8 =
        locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  }
}

void con_put_text(const char* sjis, size_t n) {
  if (g_show_utf8) {
    std::string shown = sjis_to_utf8(sjis, n);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  } else {
    std::fwrite(sjis, 1, n, stdout);
  }
}

void con_put_name(const char* name) {
  if (g_terminal) {
    // The terminal may read UTF-8 whatever this program's locale says.
    std::string shown = shown_name(name, true);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  } else {
    std::fputs(name, stdout);
  }
}

void con_put_reason(const char* line) { std::fputs(line, stderr); }

int con_getc() {
  std::fflush(stdout);
  int c = std::getchar();
  return c == EOF ? -1 : c;
}

void con_close() { std::fflush(stdout); }
