// Host-neutral composition of console lines from program text and names.
#include <cstring>

#include "platform/console.h"

void con_text(const char* sjis) { con_put_text(sjis, std::strlen(sjis)); }

void con_fill(const char* sjis_with_one_s, const char* name) {
  // '%' never occurs as the second byte of a Shift-JIS character, so a plain
  // byte search finds the conversion and nothing else.
  const char* at = std::strstr(sjis_with_one_s, "%s");
  if (at == nullptr) {
    con_text(sjis_with_one_s);
    return;
  }
  con_put_text(sjis_with_one_s, static_cast<size_t>(at - sjis_with_one_s));
  con_put_name(name);
  con_text(at + 2);
}
