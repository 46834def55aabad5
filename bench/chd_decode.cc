// The decode rate of a CHD's hunks on one core: every compressed hunk through
// the reader's hunk codec (chd_codec_decode: the library calls, the frames put
// back together, sync and ECC made again), beside the codec libraries alone
// on the same streams (the calls and nothing else), for bench/chd_run.sh.
// Figures only.
//
//   vv_chd_decode IMAGE.chd [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "disc/chd_codec.h"
#include "disc/chd_codec_lib.h"
#include "disc/chd_map.h"

namespace {

// Reads the whole image into memory, decodes its hunk map, then times the same hunks in two passes
// of one lambda: first through chd_codec_decode, then through library_only. Both passes decode
// into one hunk-sized buffer, each hunk overwriting the last, and keep their fastest round. The
// reader's pass must succeed before the library pass is tried; a failed library pass only costs
// its own line of figures.
constexpr uint32_t k_sector = 2352, k_sub = 96;

// The library calls alone of one hunk: the sector stream and the subcode
// stream, decoded where the CD codec's layout puts them. -1 where a call fails
// or the codec is not a CD codec.
int library_only(uint32_t tag, const uint8_t* in, size_t n, uint8_t* out, uint32_t hunk_bytes) {
  const uint32_t frames = hunk_bytes / (k_sector + k_sub);
  const size_t sector_n = size_t(frames) * k_sector, sub_n = size_t(frames) * k_sub;
  if (tag == chd_tag('c', 'd', 'f', 'l')) {
    size_t used = 0;
    // FLAC carries no stored length, so `used` is what tells where the Deflate subcode begins.
    if (chd_unflac(in, n, out, sector_n, chd_flac_block(uint32_t(sector_n), k_sector), true,
                   &used) != 0)
      return -1;
    return chd_inflate(in + used, n - used, out + sector_n, sub_n);
  }
  // A hunk of 8 frames is 19584 bytes: 1 bitmap byte and 2 length bytes, so its sector stream
  // starts at byte 3. The bitmap is stepped over, as no ECC is made again here.
  const size_t bitmap_n = (frames + 7) / 8, len_n = hunk_bytes < 65536 ? 2 : 3;
  if (n < bitmap_n + len_n) return -1;
  size_t base_n = 0;
  for (size_t k = 0; k < len_n; ++k) base_n = base_n << 8 | in[bitmap_n + k];
  const size_t head = bitmap_n + len_n;
  // The check above keeps n - head from wrapping; this one does the same for sub_in.
  if (base_n > n - head) return -1;
  const uint8_t* base = in + head;
  const uint8_t* sub = base + base_n;
  const size_t sub_in = n - head - base_n;
  // Stays -1 for a tag that none of the branches takes.
  int r = -1;
  if (tag == chd_tag('c', 'd', 'l', 'z'))
    r = chd_unlzma(base, base_n, out, sector_n, uint32_t(sector_n));
  else if (tag == chd_tag('c', 'd', 'z', 'l'))
    r = chd_inflate(base, base_n, out, sector_n);
  else if (tag == chd_tag('c', 'd', 'z', 's'))
    r = chd_unzstd(base, base_n, out, sector_n);
  if (r != 0) return -1;
  // Only cdzs packs its subcode with zstd; cdlz shares Deflate with cdzl.
  return tag == chd_tag('c', 'd', 'z', 's') ? chd_unzstd(sub, sub_in, out + sector_n, sub_n)
                                            : chd_inflate(sub, sub_in, out + sector_n, sub_n);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: vv_chd_decode IMAGE.chd [ROUNDS]\n", stderr);
    return 64;
  }
  // atoi gives 0 for text that is no number, which max raises to one round.
  const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
  std::ifstream f(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
  chd_header h;
  if (chd_read_header(file.data(), file.size(), &h) != 0) {
    std::fprintf(stderr, "vv_chd_decode: %s is no version 5 CHD\n", argv[1]);
    return 1;
  }
  std::vector<chd_hunk> map;
  if (h.codecs[0] == 0) {
    std::puts("uncompressed CHD: no hunk is decoded");
    return 0;
  }
  // The offset is compared first, so that the subtraction cannot wrap; 16 bytes are the map's own
  // header, which opens with its big-endian length.
  if (h.map_offset > file.size() || file.size() - h.map_offset < 16) return 1;
  const uint8_t* head = file.data() + h.map_offset;
  const uint64_t length = uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
  if (length > file.size() - h.map_offset - 16 ||
      chd_decode_map(h, head, head + 16, size_t(length), &map) != 0) {
    std::fprintf(stderr, "vv_chd_decode: the hunk map of %s does not decode\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> out(h.hunk_bytes);
  // Returns false at the first hunk that fails. Otherwise *best is the shortest round in seconds
  // and *bytes the decoded size of one round, not of all.
  auto pass = [&](bool library, double* best, uint64_t* bytes) {
    *best = 1e30;
    for (int r = 0; r < rounds; ++r) {
      uint64_t n = 0;
      const auto t0 = std::chrono::steady_clock::now();
      for (const chd_hunk& k : map) {
        // Kinds 0 to 3 index the header's codecs; other kinds and hunks reaching past the file's
        // end are skipped and not counted.
        if (k.kind > 3 || k.offset > file.size() || k.length > file.size() - k.offset) continue;
        const uint32_t tag = h.codecs[k.kind];
        const uint8_t* in = file.data() + k.offset;
        const int ok = library ? library_only(tag, in, k.length, out.data(), h.hunk_bytes)
                               : chd_codec_decode(tag, in, k.length, out.data(), h.hunk_bytes,
                                                  h.unit_bytes);
        if (ok != 0) return false;
        n += h.hunk_bytes;
      }
      *best = std::min(*best, seconds_since(t0));
      *bytes = n;
    }
    return true;
  };
  double ours = 0, lib = 0;
  uint64_t n_ours = 0, n_lib = 0;
  if (!pass(false, &ours, &n_ours)) {
    std::puts("a hunk does not decode through the reader's codec");
    return 1;
  }
  const double mib = 1024.0 * 1024.0;
  std::printf("hunks decoded          %llu of %u bytes (%.1f MiB), best of %d rounds, one core\n",
              static_cast<unsigned long long>(n_ours / h.hunk_bytes), h.hunk_bytes, n_ours / mib,
              rounds);
  std::printf("reader's hunk codec    %8.3f s  %8.1f MiB/s\n", ours, n_ours / mib / ours);
  if (pass(true, &lib, &n_lib)) {
    // Both passes cover the same bytes, so the ratio of times is the reader's cost: 1.2 s against
    // 1.0 s prints 1.20.
    std::printf("the libraries alone    %8.3f s  %8.1f MiB/s   reader / libraries = %.2f\n", lib,
                n_lib / mib / lib, ours / lib);
  } else {
    std::puts("the libraries alone    n/a (not a CD codec)");
  }
  return 0;
}
