// Names in the ANSI code page on Windows, through UTF-16.
#include <windows.h>

#include <climits>

#include "platform/host_name_win32.h"
#include "platform/sheet_text.h"

int sheet_text_to_utf8(const char* s, size_t n, std::string* out) {
  out->clear();
  // Empty text ends here as a success: WideCharToMultiByte fails on a length of 0, which would
  // give -1 below.
  if (n == 0) return 0;
  // The lengths below are int, and one UTF-16 unit can grow to three UTF-8 bytes.
  if (n > INT_MAX / 4) return -1;
  std::wstring w;
  if (!wide_from(CP_ACP, s, n, &w)) return -1;
  const int wn = static_cast<int>(w.size());
  int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  if (un <= 0) return -1;
  out->assign(static_cast<size_t>(un), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, out->data(), un, nullptr, nullptr) != un)
    return -1;
  return 0;
}
