// Zstandard through libzstd.
#include <zstd.h>

#include "disc/chd_codec_lib.h"

int chd_unzstd(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n) {
  // One context a call keeps the call free of shared state; ZSTD_decompressDCtx checks every frame
  // and refuses trailing bytes and a result that would not fit.
  ZSTD_DCtx* d = ZSTD_createDCtx();
  if (d == nullptr) return -1;
  size_t r = ZSTD_decompressDCtx(d, out, out_n, in, in_n);
  ZSTD_freeDCtx(d);
  return !ZSTD_isError(r) && r == out_n ? 0 : -1;
}
