// The hunk codecs of a CHD, put together from the library adapters.
//
// A CD hunk (codecs cdlz, cdzl, cdzs) holds frames of 2352 sector bytes and 96 subcode bytes; the
// writer compresses all the frames' sector bytes as one stream and all their subcode as another:
//   ECC bitmap       (frames + 7) / 8 bytes: bit f % 8 of byte f / 8 set where frame f's sync
//                    pattern and ECC were left out (zeroed before compression) and are made again
//                    (over the header, or for Mode 2 with the header taken as zero);
//   sector length    2 bytes (3 when the hunk is 65536 bytes or more), big-endian: the sector
//   stream's
//                    length;
//   sector stream    frames * 2352 bytes when decoded;
//   subcode stream   the rest, frames * 96 bytes when decoded.
// cdfl has neither bitmap nor length: its FLAC frames (the sector bytes as big-endian 16-bit
// stereo) say where they end, the subcode's Deflate stream follows, and no ECC is made again. The
// plain 'flac' codec opens with 'L' or 'B', the byte order its samples were taken in.
#include <cstring>
#include <memory>
#include <new>

#include "disc/cd_ecc.h"
#include "disc/chd_codec.h"
#include "disc/chd_codec_lib.h"

namespace {

constexpr uint32_t k_frame = 2448, k_sector = 2352, k_sub = 96;
// Writers make hunks of a few frames to a megabyte; a larger size is a damaged header, refused
// before any buffer of its size is sought.
constexpr uint32_t k_max_hunk_bytes = 16u << 20;

enum class cd_base { deflate, lzma, flac, zstd };

int decode_base(cd_base b, const uint8_t* in, size_t n, uint8_t* out, size_t out_n) {
  switch (b) {
    case cd_base::deflate:
      return chd_inflate(in, n, out, out_n);
    case cd_base::lzma:
      return chd_unlzma(in, n, out, out_n, static_cast<uint32_t>(out_n));
    case cd_base::zstd:
      return chd_unzstd(in, n, out, out_n);
    case cd_base::flac:
      break;
  }
  return -1;
}

// Sector bytes at buf[0, frames * 2352), subcode after them, into frames of 2448 bytes.
void interleave(const uint8_t* buf, uint32_t frames, uint8_t* out) {
  for (uint32_t f = 0; f < frames; ++f) {
    std::memcpy(out + size_t(f) * k_frame, buf + size_t(f) * k_sector, k_sector);
    std::memcpy(out + size_t(f) * k_frame + k_sector,
                buf + size_t(frames) * k_sector + size_t(f) * k_sub, k_sub);
  }
}

int decode_cd(cd_base b, const uint8_t* in, size_t in_n, uint8_t* out, uint32_t hunk_bytes,
              uint32_t unit_bytes) {
  if (unit_bytes != k_frame || hunk_bytes == 0 || hunk_bytes % k_frame != 0) return -1;
  const uint32_t frames = hunk_bytes / k_frame;
  const size_t sector_n = size_t(frames) * k_sector, sub_n = size_t(frames) * k_sub;
  // The split streams are put back together from a buffer of their own; no exception leaves here.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[sector_n + sub_n]);
  if (buf == nullptr) return -1;
  if (b == cd_base::flac) {
    size_t used = 0;
    if (chd_unflac(in, in_n, buf.get(), sector_n, chd_flac_block(uint32_t(sector_n), k_sector),
                   true, &used) != 0 ||
        chd_inflate(in + used, in_n - used, buf.get() + sector_n, sub_n) != 0)
      return -1;
    interleave(buf.get(), frames, out);
    return 0;
  }
  const size_t bitmap_n = (frames + 7) / 8, len_n = hunk_bytes < 65536 ? 2 : 3;
  const size_t head_n = bitmap_n + len_n;
  if (in_n < head_n) return -1;
  size_t base_n = 0;
  for (size_t k = 0; k < len_n; ++k) base_n = base_n << 8 | in[bitmap_n + k];
  if (base_n > in_n - head_n) return -1;
  const uint8_t* sub = in + head_n + base_n;
  size_t sub_in = in_n - head_n - base_n;
  int r = decode_base(b, in + head_n, base_n, buf.get(), sector_n);
  if (r == 0)
    r = b == cd_base::zstd ? chd_unzstd(sub, sub_in, buf.get() + sector_n, sub_n)
                           : chd_inflate(sub, sub_in, buf.get() + sector_n, sub_n);
  if (r != 0) return -1;
  interleave(buf.get(), frames, out);
  static const uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  for (uint32_t f = 0; f < frames; ++f) {
    if ((in[f / 8] >> (f % 8) & 1) == 0) continue;
    uint8_t* s = out + size_t(f) * k_frame;
    std::memcpy(s, sync, sizeof sync);
    cd_ecc_generate(s);
  }
  return 0;
}

int decode_flac(const uint8_t* in, size_t in_n, uint8_t* out, uint32_t hunk_bytes) {
  if (in_n < 1 || (in[0] != 'L' && in[0] != 'B')) return -1;
  size_t used = 0;
  // The frames are the whole hunk: bytes after them mean a stream of some other length.
  return chd_unflac(in + 1, in_n - 1, out, hunk_bytes, chd_flac_block(hunk_bytes, 2048),
                    in[0] == 'B', &used) == 0 &&
                 used == in_n - 1
             ? 0
             : -1;
}

}  // namespace

bool chd_codecs_built() { return true; }

bool chd_codec_known(uint32_t tag) {
  switch (tag) {
    case chd_tag('z', 'l', 'i', 'b'):
    case chd_tag('l', 'z', 'm', 'a'):
    case chd_tag('f', 'l', 'a', 'c'):
    case chd_tag('z', 's', 't', 'd'):
    case chd_tag('c', 'd', 'z', 'l'):
    case chd_tag('c', 'd', 'l', 'z'):
    case chd_tag('c', 'd', 'f', 'l'):
    case chd_tag('c', 'd', 'z', 's'):
      return true;
    default:
      return false;
  }
}

int chd_codec_decode(uint32_t tag, const uint8_t* in, size_t in_n, uint8_t* out,
                     uint32_t hunk_bytes, uint32_t unit_bytes) {
  if (in == nullptr || out == nullptr || hunk_bytes == 0 || hunk_bytes > k_max_hunk_bytes)
    return -1;
  switch (tag) {
    case chd_tag('z', 'l', 'i', 'b'):
      return chd_inflate(in, in_n, out, hunk_bytes);
    case chd_tag('l', 'z', 'm', 'a'):
      return chd_unlzma(in, in_n, out, hunk_bytes, hunk_bytes);
    case chd_tag('f', 'l', 'a', 'c'):
      return decode_flac(in, in_n, out, hunk_bytes);
    case chd_tag('z', 's', 't', 'd'):
      return chd_unzstd(in, in_n, out, hunk_bytes);
    case chd_tag('c', 'd', 'z', 'l'):
      return decode_cd(cd_base::deflate, in, in_n, out, hunk_bytes, unit_bytes);
    case chd_tag('c', 'd', 'l', 'z'):
      return decode_cd(cd_base::lzma, in, in_n, out, hunk_bytes, unit_bytes);
    case chd_tag('c', 'd', 'f', 'l'):
      return decode_cd(cd_base::flac, in, in_n, out, hunk_bytes, unit_bytes);
    case chd_tag('c', 'd', 'z', 's'):
      return decode_cd(cd_base::zstd, in, in_n, out, hunk_bytes, unit_bytes);
    default:
      return -1;
  }
}
