// Console of the web page: the program's bytes go to the page's log as they
// are, Shift-JIS included (the page decodes them); there is no reply to read,
// since the page picks the drive itself.
#include <emscripten.h>

#include <cstring>

#include "platform/console.h"

namespace {

// Hands n bytes to the page's log (Module.vvOut), copied out of wasm memory.
EM_JS(void, vv_out, (const char* p, size_t n), { Module["vvOut"](HEAPU8.slice(p, p + n)); });

}  // namespace

void con_open() {}

void con_put_text(const char* sjis, size_t n) {
  if (n > 0) vv_out(sjis, n);
}

// The log is no terminal: a name is shown as it is, as in a pipe, and the
// page shows its bytes as text, never as markup or control sequences.
void con_put_name(const char* name) { con_put_text(name, std::strlen(name)); }

// The page shows its reasons itself.
void con_put_reason(const char* /*line*/) {}

int con_getc() { return -1; }

void con_close() {}
