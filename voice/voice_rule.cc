/*
 * Maps a file name to its sample rate, prefix first, then whole name.
 */
#include "voice/voice_rule.h"

#include <cstring>

#include "platform/ascii.h"

int32_t voice_rate(const char* name) {
  if (std::strlen(name) >= 5 && ascii_equal_n(name, "INTER", 5)) return k_rate_inter;
  if (ascii_equal(name, "LAST.SND")) return k_rate_last;
  return 0;
}
