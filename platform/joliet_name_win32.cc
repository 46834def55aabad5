// Joliet names on Windows: UTF-8, as the folder listing gives names
// (platform/host_name_win32.h).
#include <windows.h>

#include <vector>

#include "platform/host_name_win32.h"
#include "platform/joliet_name.h"

int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap) {
  if (cap == 0 || n > 0x7FFF) return -1;
  std::vector<wchar_t> w(n);
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = static_cast<wchar_t>(be[2 * i] << 8 | be[2 * i + 1]);
    w[i] = c == 0 ? L'?' : c;  // a NUL would cut the name short
  }
  return host_from_wide(w.data(), n, out, cap);
}
