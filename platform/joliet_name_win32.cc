// Joliet and primary names on Windows: UTF-8, as the folder listing gives names
// (platform/host_name_win32.h).
#include <windows.h>

#include <string>
#include <vector>

#include "platform/host_name_win32.h"
#include "platform/joliet_name.h"

int primary_to_host(const char* raw, size_t n, char* out, size_t cap) {
  std::wstring w;
  if (wide_from(CP_ACP, raw, n, &w)) {
    int got = host_from_wide(w.data(), w.size(), out, cap);
    if (got >= 0) return got;
  }
  if (n >= cap) return -1;
  for (size_t i = 0; i < n; ++i) out[i] = raw[i];
  out[n] = '\0';
  return static_cast<int>(n);
}

int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap) {
  if (cap == 0 || n > 0x7FFF) return -1;
  std::vector<wchar_t> w(n);
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = static_cast<wchar_t>(be[2 * i] << 8 | be[2 * i + 1]);
    w[i] = c == 0 ? L'?' : c;  // a NUL would cut the name short
  }
  return host_from_wide(w.data(), n, out, cap);
}
