// The browser's own decoders do the work: its "shift_jis" is the code page
// 932 table (the NEC and IBM rows with it), the one the page reads the log's
// names with, so the two can never disagree.
#include "platform/disc_name_wasm.h"

#include <emscripten.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Writes the UTF-8 of the name into out (room for cap bytes, no terminator)
// and returns its length, cap + 1 when it does not fit, or -1 when the bytes
// are no text of either coding.
EM_JS(int, vv_decode_name, (const char* name, size_t len, char* out, size_t cap), {
  // A copy: a decoder refuses a view of memory that may be shared.
  var bytes = HEAPU8.slice(name, name + len);
  var text;
  try {
    text = new TextDecoder("utf-8", {fatal : true}).decode(bytes);
  } catch (e) {
    try {
      text = new TextDecoder("shift_jis", {fatal : true}).decode(bytes);
    } catch (e2) {
      return -1;
    }
  }
  var encoded = new TextEncoder().encode(text);
  if (encoded.length > cap) return cap + 1;
  HEAPU8.set(encoded, out);
  return encoded.length;
});

}  // namespace

bool disc_name_utf8(const char* name, std::string* out) {
  out->clear();
  const size_t len = std::strlen(name);
  // UTF-8 of Shift-JIS text takes at most 3 bytes for each byte of it
  // (a two-byte character becomes three; a half-width one, three).
  if (len > 4096) return false;
  std::string buf(3 * len, '\0');
  int n = vv_decode_name(name, len, buf.data(), buf.size());
  if (n < 0 || static_cast<size_t>(n) > buf.size()) return false;
  buf.resize(static_cast<size_t>(n));
  *out = std::move(buf);
  return true;
}
