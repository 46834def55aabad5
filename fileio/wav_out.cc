#include "fileio/wav_out.h"

#include "fileio/wav_commit.h"

int32_t wav_out(const char* name, const uint8_t* data, uint32_t count, int32_t rate, uint16_t bits,
                uint16_t channels) {
  if (data == nullptr) return -501;
  int32_t r = wav_begin(name, count, rate, bits, channels);
  if (r != 0) return r;
  // The header's data length: count rounded down to whole samples.
  uint32_t width = bits / 8u;
  r = wav_put(data, count / width * width);
  return r != 0 ? r : wav_finish();
}
