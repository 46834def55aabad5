// Raw LZMA1 through liblzma, with the uncompressed size known (the hunk's), so that a stream that
// ends early or runs on is told apart from one that fills the hunk.
#include <lzma.h>

#include "disc/chd_codec_lib.h"

uint32_t chd_lzma_dict_size(uint32_t n) {
  // The writer's settings (level 9, sized for the block) give the smallest 2 << i or 3 << i, i from
  // 11, that holds the block.
  for (uint32_t i = 11; i <= 30; ++i) {
    if (n <= uint32_t(2) << i) return uint32_t(2) << i;
    if (n <= uint32_t(3) << i) return uint32_t(3) << i;
  }
  return uint32_t(3) << 30;
}

int chd_unlzma(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n, uint32_t dict_for) {
  lzma_options_lzma opt{};
  opt.dict_size = chd_lzma_dict_size(dict_for);
  opt.lc = 3;
  opt.lp = 0;
  opt.pb = 2;
  opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  opt.ext_size_low = uint32_t(uint64_t(out_n));
  opt.ext_size_high = uint32_t(uint64_t(out_n) >> 32);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) return -1;
  s.next_in = in;
  s.avail_in = in_n;
  s.next_out = out;
  s.avail_out = out_n;
  lzma_ret r = lzma_code(&s, LZMA_FINISH);
  bool ok = r == LZMA_STREAM_END && s.total_out == out_n;
  lzma_end(&s);
  return ok ? 0 : -1;
}
