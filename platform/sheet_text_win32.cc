// Names in the ANSI code page on Windows, through UTF-16.
#include <windows.h>

#include <climits>

#include "platform/sheet_text.h"

int sheet_text_to_utf8(const char* s, size_t n, std::string* out) {
  out->clear();
  if (n == 0) return 0;
  if (n > INT_MAX / 4) return -1;
  int wn = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s, static_cast<int>(n), nullptr, 0);
  if (wn <= 0) return -1;
  std::wstring w(static_cast<size_t>(wn), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s, static_cast<int>(n), w.data(), wn) != wn)
    return -1;
  int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  if (un <= 0) return -1;
  out->assign(static_cast<size_t>(un), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, out->data(), un, nullptr, nullptr) != un)
    return -1;
  return 0;
}
