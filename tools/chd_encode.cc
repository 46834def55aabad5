/*
 * Compresses one hunk of disc data into the byte layout that its four-character codec tag calls
 * for. chd_encode_hunk picks the codec and checks sizes; plain tags go straight to a single
 * compressor, while the CD tags pass through encode_cd, which separates sector data from subcode
 * and compresses the two as independent streams. The helpers share no state, and each returns a
 * fresh vector. An empty vector is the one failure signal throughout, so results are tested with
 * empty() before being joined.
 */
#include "tools/chd_encode.h"

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

#include "disc/cd_ecc.h"
#include "disc/chd_codec.h"
#include "disc/chd_codec_lib.h"

namespace {

using bytes = std::vector<uint8_t>;
constexpr uint32_t k_frame = 2448, k_sector = 2352, k_sub = 96;

bytes deflate_raw(const uint8_t* p, size_t n) {
  z_stream z{};
  // Negative window bits give a bare deflate stream without zlib header or checksum.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // deflateBound covers the worst case, which lets a single Z_FINISH call complete the stream.
  bytes out(deflateBound(&z, uLong(n)));
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = uInt(n);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END ? out : bytes{};
}

bytes lzma_raw(const uint8_t* p, size_t n) {
  lzma_options_lzma opt{};
  if (lzma_lzma_preset(&opt, 9)) return {};
  // A raw LZMA stream carries no properties, so a decoder must be given the same dictionary size,
  // lc, lp and pb. Changing any of them here makes the output unreadable to a decoder that keeps
  // the old values.
  opt.dict_size = chd_lzma_dict_size(uint32_t(n));
  opt.lc = 3;
  opt.lp = 0;
  opt.pb = 2;
  opt.ext_flags = 0;  // no end marker: the hunk's size says where the stream ends
  lzma_filter f[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, f) != LZMA_OK) return {};
  // If the data outgrows this buffer, lzma_code stops short of LZMA_STREAM_END and the result is
  // empty. For n = 19584 the room is 30400 bytes.
  bytes out(n + n / 2 + 1024);
  s.next_in = p;
  s.avail_in = n;
  s.next_out = out.data();
  s.avail_out = out.size();
  lzma_ret r = lzma_code(&s, LZMA_FINISH);
  out.resize(s.total_out);
  lzma_end(&s);
  return r == LZMA_STREAM_END ? out : bytes{};
}

bytes zstd_frame(const uint8_t* p, size_t n) {
  bytes out(ZSTD_compressBound(n));
  size_t r = ZSTD_compress(out.data(), out.size(), p, n, 19);
  if (ZSTD_isError(r)) return {};
  out.resize(r);
  return out;
}

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte b[],
                                          size_t n, uint32_t samples, uint32_t, void* data) {
  // Writes with no samples are the stream header, which a CHD leaves out.
  if (samples != 0) static_cast<bytes*>(data)->insert(static_cast<bytes*>(data)->end(), b, b + n);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// n bytes (a multiple of 4) as 16-bit stereo samples in the given byte order.
bytes flac_frames(const uint8_t* p, size_t n, uint32_t block, bool big_endian) {
  bytes out;
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  if (e == nullptr) return {};
  // The settings must come before init_stream, since libFLAC refuses them afterwards. The && chain
  // stops at the first failure.
  bool ok = FLAC__stream_encoder_set_channels(e, 2) &&
            FLAC__stream_encoder_set_bits_per_sample(e, 16) &&
            FLAC__stream_encoder_set_sample_rate(e, 44100) &&
            FLAC__stream_encoder_set_compression_level(e, 8) &&
            FLAC__stream_encoder_set_blocksize(e, block) &&
            FLAC__stream_encoder_init_stream(e, flac_write, nullptr, nullptr, nullptr, &out) ==
                FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  std::vector<FLAC__int32> s(n / 2);
  for (size_t k = 0; k < s.size(); ++k) {
    // The cast to int16_t restores the sign before widening: bytes FF FE become -2 in big-endian
    // order and -257 in little-endian order.
    uint16_t v = big_endian ? uint16_t(p[2 * k] << 8 | p[2 * k + 1])
                            : uint16_t(p[2 * k + 1] << 8 | p[2 * k]);
    s[k] = int16_t(v);
  }
  ok = ok && FLAC__stream_encoder_process_interleaved(e, s.data(), uint32_t(n / 4));
  // Finish flushes the last, possibly partial block through flac_write, so out is complete only
  // after this call. It stands left of && so that it runs even after an earlier failure.
  ok = FLAC__stream_encoder_finish(e) && ok;
  FLAC__stream_encoder_delete(e);
  return ok ? out : bytes{};
}

void append(bytes& to, const bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

// Output for cdzl, cdlz and cdzs is an ECC bitmap, the big-endian length of the sector stream,
// that stream, then the subcode stream. For 8 frames (19584 bytes) the header takes 1 + 2 bytes.
// cdfl has no header: its FLAC frames are followed directly by deflated subcode.
bytes encode_cd(uint32_t tag, const uint8_t* hunk, uint32_t hunk_bytes) {
  const uint32_t frames = hunk_bytes / k_frame;
  const size_t sector_n = size_t(frames) * k_sector;
  bytes buf(size_t(frames) * (k_sector + k_sub));
  const size_t bitmap_n = (frames + 7) / 8, len_n = hunk_bytes < 65536 ? 2 : 3;
  bytes out(bitmap_n + len_n, 0);
  static const uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* src = hunk + size_t(f) * k_frame;
    uint8_t* s = buf.data() + size_t(f) * k_sector;
    std::memcpy(s, src, k_sector);
    // All sectors come first in buf, then all subcode; with 8 frames the subcode starts at 18816.
    std::memcpy(buf.data() + sector_n + size_t(f) * k_sub, src + k_sector, k_sub);
    // Sync and ECC bytes are cleared only when they can be recomputed exactly, and the bitmap bit
    // records that they must be. The test reads the untouched source while the clearing changes
    // the copy. cdfl is excluded because it has no bitmap to record this in.
    if (tag != chd_tag('c', 'd', 'f', 'l') && std::memcmp(src, sync, 12) == 0 &&
        cd_ecc_matches(src)) {
      // Bits fill from the lowest up: frame 10 sets bit 2 of byte 1.
      out[f / 8] = uint8_t(out[f / 8] | 1 << (f % 8));
      std::memset(s, 0, 12);
      std::memset(s + 2076, 0, k_sector - 2076);
    }
  }
  const bool zs = tag == chd_tag('c', 'd', 'z', 's');
  bytes sub = zs ? zstd_frame(buf.data() + sector_n, buf.size() - sector_n)
                 : deflate_raw(buf.data() + sector_n, buf.size() - sector_n);
  if (tag == chd_tag('c', 'd', 'f', 'l')) {
    bytes base =
        flac_frames(buf.data(), sector_n, chd_flac_block(uint32_t(sector_n), k_sector), true);
    if (base.empty() || sub.empty()) return {};
    append(base, sub);
    return base;
  }
  bytes base = tag == chd_tag('c', 'd', 'l', 'z')   ? lzma_raw(buf.data(), sector_n)
               : tag == chd_tag('c', 'd', 'z', 'l') ? deflate_raw(buf.data(), sector_n)
                                                    : zstd_frame(buf.data(), sector_n);
  // A sector stream too long for the length field is rejected, as its upper bits would be lost;
  // with two bytes the limit is 65535.
  if (base.empty() || sub.empty() || base.size() >> (8 * len_n) != 0) return {};
  for (size_t k = 0; k < len_n; ++k)
    out[bitmap_n + k] = uint8_t(base.size() >> 8 * (len_n - 1 - k));
  append(out, base);
  append(out, sub);
  return out;
}

}  // namespace

// Returns empty for an unknown tag, a zero or unsuitable size, or a compressor failure. The result
// is not compared with hunk_bytes and can be longer than the input. unit_bytes matters only to the
// CD tags.
std::vector<uint8_t> chd_encode_hunk(uint32_t tag, const uint8_t* hunk, uint32_t hunk_bytes,
                                     uint32_t unit_bytes) {
  if (hunk_bytes == 0) return {};
  switch (tag) {
    case chd_tag('z', 'l', 'i', 'b'):
      return deflate_raw(hunk, hunk_bytes);
    case chd_tag('l', 'z', 'm', 'a'):
      return lzma_raw(hunk, hunk_bytes);
    case chd_tag('z', 's', 't', 'd'):
      return zstd_frame(hunk, hunk_bytes);
    case chd_tag('f', 'l', 'a', 'c'): {
      // One 16-bit stereo sample pair takes 4 bytes, so a remainder could not be encoded.
      if (hunk_bytes % 4 != 0) return {};
      // Both byte orders are tried and the shorter kept, its order in the first byte.
      uint32_t block = chd_flac_block(hunk_bytes, 2048);
      bytes le = flac_frames(hunk, hunk_bytes, block, false);
      bytes be = flac_frames(hunk, hunk_bytes, block, true);
      if (le.empty() || be.empty()) return {};
      // A tie keeps little-endian.
      bool big = be.size() < le.size();
      bytes out{uint8_t(big ? 'B' : 'L')};
      append(out, big ? be : le);
      return out;
    }
    case chd_tag('c', 'd', 'z', 'l'):
    case chd_tag('c', 'd', 'l', 'z'):
    case chd_tag('c', 'd', 'f', 'l'):
    case chd_tag('c', 'd', 'z', 's'):
      // encode_cd relies on whole 2448-byte frames, because its frame count comes from a plain
      // division that would drop a tail.
      if (unit_bytes != k_frame || hunk_bytes % k_frame != 0) return {};
      return encode_cd(tag, hunk, hunk_bytes);
    default:
      return {};
  }
}
