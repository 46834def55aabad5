// Joliet names on Windows: the ANSI code page, as FindFirstFileA gives names.
#include <windows.h>

#include <vector>

#include "platform/joliet_name.h"

int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap) {
  if (cap == 0 || n > 0x7FFF) return -1;
  if (n == 0) {
    out[0] = '\0';
    return 0;
  }
  std::vector<wchar_t> w(n);
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = static_cast<wchar_t>(be[2 * i] << 8 | be[2 * i + 1]);
    w[i] = c == 0 ? L'?' : c;  // a NUL would cut the name short
  }
  int got = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(n), out,
                                static_cast<int>(cap - 1), nullptr, nullptr);
  if (got <= 0) return -1;
  out[got] = '\0';
  return got;
}
