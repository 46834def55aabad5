// Raw Deflate through zlib.
#include <zlib.h>

#include <climits>

#include "disc/chd_codec_lib.h"

int chd_inflate(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n) {
  if (in_n > UINT_MAX || out_n > UINT_MAX) return -1;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
  z.next_in = const_cast<Bytef*>(in);  // zlib's old interface: it does not write through next_in
  z.avail_in = static_cast<uInt>(in_n);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(out_n);
  int r = inflate(&z, Z_FINISH);
  // The stream must end exactly at out_n bytes: one that wants more room is not this hunk's either.
  bool ok = r == Z_STREAM_END && z.total_out == out_n;
  inflateEnd(&z);
  return ok ? 0 : -1;
}
