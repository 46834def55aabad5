// The CHD hunk codecs and the CD sector ECC they make again: each codec's round trip through our
// encoders, every truncation and a corrupt stream refused, sizes out of range refused, and the ECC
// checked against the standard's parity equations by a separate computation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "disc/cd_ecc.h"
#include "disc/chd_codec.h"
#include "tools/chd_encode.h"
#include "tools/chd_map.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace {

constexpr uint32_t k_frame = 2448;

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, by shift and add: apart from the tables the generator
// uses.
uint8_t gf_mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) r ^= a;
    a = uint8_t(a << 1 ^ (a & 0x80 ? 0x1D : 0));
  }
  return r;
}

uint8_t gf_pow2(int e) {
  uint8_t r = 1;
  while (e-- > 0) r = gf_mul(r, 2);
  return r;
}

// The two syndromes of a codeword: sum c_i and sum c_i alpha^(n-1-i), both zero for a valid one.
bool syndromes_zero(const std::vector<uint8_t>& c) {
  uint8_t s0 = 0, s1 = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    s0 ^= c[i];
    s1 ^= gf_mul(c[i], gf_pow2(int(c.size() - 1 - i)));
  }
  return s0 == 0 && s1 == 0;
}

// Every P vector (column of 24 words + 2 parity) and Q vector (diagonal of 43 + 2) of the sector,
// each byte plane apart, addressed in words as the standard draws them; header taken as zero for
// Mode 2.
bool parity_equations_hold(const uint8_t* sector, bool zero_header) {
  std::vector<uint8_t> s(sector, sector + k_cd_sector_bytes);
  if (zero_header) std::memset(s.data() + 12, 0, 4);
  auto byte = [&](int word, int plane) { return s[size_t(12 + 2 * word + plane)]; };
  for (int plane = 0; plane < 2; ++plane) {
    for (int col = 0; col < 43; ++col) {
      std::vector<uint8_t> c;
      for (int row = 0; row < 26; ++row) c.push_back(byte(43 * row + col, plane));
      if (!syndromes_zero(c)) return false;
    }
    for (int d = 0; d < 26; ++d) {
      std::vector<uint8_t> c;
      for (int k = 0; k < 43; ++k) c.push_back(byte((43 * d + 44 * k) % 1118, plane));
      c.push_back(byte(1118 + d, plane));
      c.push_back(byte(1118 + 26 + d, plane));
      if (!syndromes_zero(c)) return false;
    }
  }
  return true;
}

// A CRC appended little-endian to what it covers leaves a remainder of zero.
bool edc_holds(const uint8_t* p, size_t covered) { return cd_edc(p, covered + 4) == 0; }

bytes some_user_data(size_t sectors, int seed) {
  bytes b(sectors * 2048);
  uint32_t x = 0x12345u + uint32_t(seed);
  for (size_t k = 0; k < b.size(); ++k) {
    x = x * 1103515245u + 12345u;
    // Runs of text-like bytes with noise: compressible, but not to nothing.
    b[k] = k % 64 < 40 ? uint8_t('A' + (k / 64 + size_t(seed)) % 26) : uint8_t(x >> 24);
  }
  return b;
}

TEST(CdEcc, SectorsOfOurRawWriterMeetTheParityAndCrcEquations) {
  bytes m1 = raw_from_cooked(some_user_data(3, 1), 1, 1000);
  bytes m2 = raw_from_cooked(some_user_data(3, 2), 2, 1000);
  raw_make_form2(m2, 2);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const uint8_t* s1 = m1.data() + k * 2352;
    EXPECT_TRUE(edc_holds(s1, 2064));
    EXPECT_TRUE(parity_equations_hold(s1, false));
    EXPECT_TRUE(cd_ecc_matches(s1));
    const uint8_t* s2 = m2.data() + k * 2352;
    if (k < 2) {
      EXPECT_TRUE(edc_holds(s2 + 16, 2056));
      EXPECT_TRUE(parity_equations_hold(s2, true));
      EXPECT_FALSE(parity_equations_hold(s2, false));  // the header really is left out
      EXPECT_TRUE(cd_ecc_matches(s2));
    } else {
      EXPECT_TRUE(edc_holds(s2 + 16, 2332));
    }
  }
}

TEST(CdEcc, OneChangedByteAnywhereBreaksTheMatchAndGenerateMendsIt) {
  bytes m1 = raw_from_cooked(some_user_data(1, 3), 1);
  for (size_t at : {size_t(12), size_t(15), size_t(16), size_t(1000), size_t(2075), size_t(2076),
                    size_t(2247), size_t(2248), size_t(2351)}) {
    SCOPED_TRACE(at);
    bytes s = m1;
    s[at] ^= 0x40;
    EXPECT_FALSE(cd_ecc_matches(s.data()));
    if (at >= 2076) {
      cd_ecc_generate(s.data());
      EXPECT_EQ(s, m1);
    }
  }
}

// A hunk of 8 CD frames: Mode 1 sectors with their ECC, one whose ECC is wrong (kept as it is), a
// Mode 2 Form 1 sector (whose ECC leaves its header out), audio, and subcode bytes that are not
// all zero.
bytes cd_hunk() {
  bytes h;
  bytes m1 = raw_from_cooked(some_user_data(4, 4), 1, 16);
  bytes m2 = raw_from_cooked(some_user_data(1, 5), 2, 20);
  m1[2 * 2352 + 3000 % 2352] ^= 1;  // sector 2's ECC no longer matches
  bytes audio(2 * 2352);
  for (size_t k = 0; k < audio.size() / 2; ++k) {
    auto v = int16_t(8000 * std::sin(double(k) / 20));
    audio[2 * k] = uint8_t(v >> 8), audio[2 * k + 1] = uint8_t(v);
  }
  auto frame = [&](const uint8_t* sector, uint8_t sub) {
    h.insert(h.end(), sector, sector + 2352);
    for (int k = 0; k < 96; ++k) h.push_back(uint8_t(sub + k % 7));
  };
  for (size_t k = 0; k < 4; ++k) frame(m1.data() + k * 2352, uint8_t(k));
  frame(m2.data(), 9);
  frame(audio.data(), 0);
  frame(audio.data() + 2352, 0);
  bytes zero(2352, 0);
  frame(zero.data(), 0);
  return h;
}

bytes plain_hunk(size_t n) {
  bytes h(n);
  for (size_t k = 0; k < n / 2; ++k) {
    auto v = int16_t(6000 * std::sin(double(k) / 9) + (k % 13) * 40);
    h[2 * k] = uint8_t(v), h[2 * k + 1] = uint8_t(v >> 8);
  }
  return h;
}

struct codec_case {
  const char* name;
  uint32_t tag;
  bool cd;
};

const codec_case k_codecs[] = {
    {"zlib", chd_tag('z', 'l', 'i', 'b'), false}, {"lzma", chd_tag('l', 'z', 'm', 'a'), false},
    {"flac", chd_tag('f', 'l', 'a', 'c'), false}, {"zstd", chd_tag('z', 's', 't', 'd'), false},
    {"cdzl", chd_tag('c', 'd', 'z', 'l'), true},  {"cdlz", chd_tag('c', 'd', 'l', 'z'), true},
    {"cdfl", chd_tag('c', 'd', 'f', 'l'), true},  {"cdzs", chd_tag('c', 'd', 'z', 's'), true},
};

struct encoded {
  bytes hunk, packed;
  uint32_t unit;
};

encoded encode(const codec_case& c) {
  encoded e;
  e.hunk = c.cd ? cd_hunk() : plain_hunk(16384);
  e.unit = c.cd ? k_frame : 512;
  e.packed = chd_encode_hunk(c.tag, e.hunk.data(), uint32_t(e.hunk.size()), e.unit);
  return e;
}

int decode(const codec_case& c, const bytes& in, bytes& out, uint32_t unit) {
  return chd_codec_decode(c.tag, in.data(), in.size(), out.data(), uint32_t(out.size()), unit);
}

TEST(ChdCodec, EachCodecGivesBackTheHunkItWasGiven) {
  EXPECT_TRUE(chd_codecs_built());
  for (const codec_case& c : k_codecs) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(chd_codec_known(c.tag));
    encoded e = encode(c);
    ASSERT_FALSE(e.packed.empty());
    EXPECT_LT(e.packed.size(), e.hunk.size());
    bytes out(e.hunk.size(), 0xEE);
    ASSERT_EQ(decode(c, e.packed, out, e.unit), 0);
    EXPECT_EQ(out, e.hunk);
    if (c.cd && c.tag != chd_tag('c', 'd', 'f', 'l')) {
      // Frames 0, 1, 3 (Mode 1) and 4 (Mode 2 Form 1) had their sync and ECC left out and made
      // again; 2 (wrong ECC), audio and silence were kept whole.
      EXPECT_EQ(e.packed[0], 0x1B);
    }
  }
  for (uint32_t tag : {chd_tag('z', 'l', 'i', 'p'), chd_tag('a', 'v', 'h', 'u'), uint32_t(0)}) {
    EXPECT_FALSE(chd_codec_known(tag));
    uint8_t in[4] = {}, out[16];
    EXPECT_EQ(chd_codec_decode(tag, in, sizeof in, out, sizeof out, 16), -1);
  }
}

TEST(ChdCodec, HunksDecodeOnSeveralThreadsAtOnceAsOnOne) {
  // The reader decodes hunks side by side: no codec may keep state between calls.
  std::vector<encoded> all;
  for (const codec_case& c : k_codecs) all.push_back(encode(c));
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (size_t k = 0; k < all.size(); ++k) {
          const codec_case& c = k_codecs[(k + t) % all.size()];
          const encoded& e = all[(k + t) % all.size()];
          bytes out(e.hunk.size());
          if (decode(c, e.packed, out, e.unit) != 0 || out != e.hunk) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ChdCodec, EveryShorterInputFailsWithoutReadingPastIt) {
  for (const codec_case& c : k_codecs) {
    SCOPED_TRACE(c.name);
    encoded e = encode(c);
    bytes out(e.hunk.size());
    for (size_t n = 0; n < e.packed.size(); ++n) {
      // A copy of exactly n bytes, so that the sanitizer sees any read past it.
      bytes cut(e.packed.begin(), e.packed.begin() + long(n));
      if (chd_codec_decode(c.tag, n == 0 ? out.data() : cut.data(), n, out.data(),
                           uint32_t(out.size()), e.unit) != -1) {
        ADD_FAILURE() << "decoded from the first " << n << " of " << e.packed.size() << " bytes";
        break;
      }
    }
  }
}

TEST(ChdCodec, ACorruptStreamFails) {
  for (const codec_case& c : k_codecs) {
    SCOPED_TRACE(c.name);
    encoded e = encode(c);
    const size_t head = c.tag == chd_tag('f', 'l', 'a', 'c')           ? 1
                        : c.cd && c.tag != chd_tag('c', 'd', 'f', 'l') ? 3
                                                                       : 0;
    struct damage {
      const char* what;
      size_t at;
      uint8_t value;
    };
    std::vector<damage> rows = {
        // Deflate's block type 3, LZMA's first byte (always 0), the Zstandard magic, the FLAC
        // frame sync: each a stream no library accepts.
        {"first byte of the stream", head, uint8_t(e.packed[head] ^ 0xFF)},
        {"stream cut to its first half then padded", 0, 0},
    };
    if (c.tag == chd_tag('f', 'l', 'a', 'c')) rows.push_back({"byte order mark", 0, 'X'});
    if (head == 3) rows.push_back({"sector length beyond the input", 1, 0xFF});
    for (const damage& d : rows) {
      SCOPED_TRACE(d.what);
      bytes in = e.packed;
      if (d.at == 0 && d.value == 0) {
        std::fill(in.begin() + long(in.size() / 2), in.end(), uint8_t(0));
      } else {
        in[d.at] = d.value;
      }
      bytes out(e.hunk.size());
      EXPECT_EQ(decode(c, in, out, e.unit), -1);
    }
    // Any single flipped byte: no crash, no read or write outside the buffers (the sanitizer
    // build checks), and a success only where the library's stream allows it.
    for (size_t at = 0; at < e.packed.size(); at += 1 + e.packed.size() / 97) {
      bytes in = e.packed;
      in[at] ^= 0x5A;
      bytes out(e.hunk.size());
      int r = decode(c, in, out, e.unit);
      EXPECT_TRUE(r == 0 || r == -1);
    }
  }
}

TEST(ChdCodec, SizesThatDoNotFitTheHunkAreRefused) {
  for (const codec_case& c : k_codecs) {
    SCOPED_TRACE(c.name);
    encoded e = encode(c);
    struct size_case {
      const char* what;
      size_t out;
      uint32_t unit;
    };
    const size_t n = e.hunk.size();
    std::vector<size_case> rows = {{"one byte less", n - 1, e.unit},
                                   {"one frame's worth more", n + k_frame, e.unit},
                                   {"half the hunk", n / 2, e.unit}};
    if (c.cd) rows.push_back({"a unit that is not a CD frame", n, 2352});
    for (const size_case& s : rows) {
      SCOPED_TRACE(s.what);
      bytes out(s.out, 0);
      EXPECT_EQ(chd_codec_decode(c.tag, e.packed.data(), e.packed.size(), out.data(),
                                 uint32_t(out.size()), s.unit),
                -1);
    }
    bytes out(16);
    EXPECT_EQ(chd_codec_decode(c.tag, e.packed.data(), e.packed.size(), out.data(), 0, e.unit), -1);
    // Above 16 MiB (6854 CD frames): a damaged header's size, refused before any buffer is sought.
    bytes big(6854 * k_frame);
    EXPECT_EQ(chd_codec_decode(c.tag, e.packed.data(), e.packed.size(), big.data(),
                               uint32_t(big.size()), e.unit),
              -1);
  }
}

TEST(ChdCodec, AHunkOf65536BytesOrMoreHasAThreeByteSectorLength) {
  // 27 frames: 66096 bytes.
  bytes raw = raw_from_cooked(some_user_data(27, 7), 1);
  bytes hunk;
  for (size_t k = 0; k < 27; ++k) {
    hunk.insert(hunk.end(), raw.begin() + long(k * 2352), raw.begin() + long(k * 2352 + 2352));
    hunk.insert(hunk.end(), 96, uint8_t(k));
  }
  for (uint32_t tag : {chd_tag('c', 'd', 'l', 'z'), chd_tag('c', 'd', 'z', 's')}) {
    bytes packed = chd_encode_hunk(tag, hunk.data(), uint32_t(hunk.size()), k_frame);
    ASSERT_FALSE(packed.empty());
    // 4 bitmap bytes (27 frames, all with their ECC made again), then 3 of length.
    EXPECT_EQ(packed[0], 0xFF);
    EXPECT_EQ(packed[3], 0x07);
    size_t base = size_t(packed[4]) << 16 | size_t(packed[5]) << 8 | packed[6];
    EXPECT_LT(base, packed.size() - 7);
    bytes out(hunk.size());
    ASSERT_EQ(chd_codec_decode(tag, packed.data(), packed.size(), out.data(), uint32_t(out.size()),
                               k_frame),
              0);
    EXPECT_EQ(out, hunk);
  }
}

// The map's every kind and short form: copies of the same hunk again and of the next one, parent
// units at the hunk's own place, again and one hunk on, runs short and long (past one long run's
// 274 hunks), and lengths and references that need many bits.
std::vector<chd_map_entry> every_kind_map() {
  std::vector<chd_map_entry> m;
  uint64_t at = 1000;
  auto stored = [&](uint8_t kind, uint32_t len) {
    m.push_back({kind, len, at, uint16_t(m.size() * 7919)});
    at += len;
  };
  stored(0, 300);
  stored(chd_uncompressed, 19584);
  for (int k = 0; k < 5; ++k) m.push_back({chd_self, 0, 0, 0});  // self, then self again x4
  m.push_back({chd_self, 0, 1, 0});                              // the next one
  for (uint32_t k = 0; k < 300; ++k) stored(uint8_t(k % 2 == 0 ? 1 : 3), 19000 + k);
  for (int k = 0; k < 280; ++k) stored(2, 17);  // a run longer than one long run holds
  const uint64_t h = m.size();
  m.push_back({chd_parent, 0, h * 8, 0});      // its own place
  m.push_back({chd_parent, 0, h * 8, 0});      // again
  m.push_back({chd_parent, 0, h * 8 + 8, 0});  // one hunk on
  m.push_back({chd_parent, 0, 123456789, 0});  // anywhere
  m.push_back({chd_self, 0, 500, 0});
  stored(0, 5);
  return m;
}

TEST(ChdMap, EveryKindComesBackAndEveryShorterMapIsRefused) {
  const std::vector<chd_map_entry> m = every_kind_map();
  const bytes packed = chd_map_encode(m, 8 * k_frame, k_frame);
  ASSERT_FALSE(packed.empty());
  std::vector<chd_map_entry> back;
  ASSERT_TRUE(chd_map_decode(packed.data(), packed.size(), uint32_t(m.size()), 8 * k_frame, k_frame,
                             &back));
  EXPECT_EQ(chd_map_expand(back), chd_map_expand(m));
  // The runs and short forms keep the map small: well under 2 bytes a hunk here, lengths and CRCs
  // of the 582 compressed hunks included.
  EXPECT_LT(packed.size(), 582 * 5u);
  for (size_t n = 0; n < packed.size(); ++n) {
    bytes cut(packed.begin(), packed.begin() + long(n));
    if (n >= 4) cut[0] = cut[1] = 0, cut[2] = uint8_t((n - 16 + 0) >> 8), cut[3] = uint8_t(n - 16);
    if (n >= 16 && chd_map_decode(cut.data(), n, uint32_t(m.size()), 8 * k_frame, k_frame, &back)) {
      ADD_FAILURE() << "a map cut to " << n << " bytes was read";
      break;
    }
  }
  for (size_t at : {size_t(10), size_t(11), size_t(17), packed.size() / 2}) {
    bytes bad = packed;
    bad[at] ^= 0x10;
    EXPECT_FALSE(
        chd_map_decode(bad.data(), bad.size(), uint32_t(m.size()), 8 * k_frame, k_frame, &back))
        << at;
  }
}

}  // namespace

namespace {

// Each hunk a copy of the one before it: the reader's map names the hunk first copied in every
// entry, so that reading any hunk takes one step, not a walk down the whole chain.
TEST(ChdMap, ACopyOfACopyNamesTheHunkFirstCopied) {
  std::vector<chd_map_entry> m;
  m.push_back({0, 300, 1000, 0x1234});
  for (uint64_t k = 0; k < 3000; ++k) m.push_back({chd_self, 0, k, 0});
  m.push_back({0, 40, 1300, 0x4321});
  m.push_back({chd_self, 0, 3001, 0});  // a copy of the second stored hunk
  const bytes packed = chd_map_encode(m, 8 * k_frame, k_frame);
  ASSERT_FALSE(packed.empty());
  chd_header h;
  h.hunk_bytes = 8 * k_frame;
  h.unit_bytes = k_frame;
  h.hunk_count = m.size();
  std::vector<chd_hunk> back;
  ASSERT_EQ(chd_decode_map(h, packed.data(), packed.data() + 16, packed.size() - 16, &back), 0);
  ASSERT_EQ(back.size(), m.size());
  for (size_t k = 1; k <= 3000; ++k) {
    ASSERT_EQ(back[k].kind, k_hunk_self) << k;
    ASSERT_EQ(back[k].offset, 0u) << k;
  }
  EXPECT_EQ(back.back().offset, 3001u);
}

// The reader takes no more of a map's stream than its hunks can use: the longest map a hunk count
// can have (no runs, the widest lengths and references of every kind) fits in that cap.
TEST(ChdMap, TheLongestMapFitsTheStreamTheReaderTakes) {
  std::vector<chd_map_entry> m;
  uint64_t at = 1000;
  for (uint64_t k = 0; k < 2000; ++k) {
    const uint64_t far = (uint64_t{1} << 47) + k * 977;
    switch (k % 4) {
      case 0:
      case 2:
        m.push_back({uint8_t(k % 8 / 2), 0xFFFFFF - uint32_t(k), at, uint16_t(k * 7919)});
        at += m.back().length;
        break;
      case 1:
        m.push_back({chd_parent, 0, far, 0});
        break;
      default:
        m.push_back({chd_self, 0, k - 3 + k % 2, 0});
    }
  }
  const bytes packed = chd_map_encode(m, 8 * k_frame, k_frame);
  ASSERT_FALSE(packed.empty());
  EXPECT_LE(packed.size() - 16, chd_map_stream_cap(m.size()));
  chd_header h;
  h.hunk_bytes = 8 * k_frame;
  h.unit_bytes = k_frame;
  h.hunk_count = m.size();
  std::vector<chd_hunk> back;
  EXPECT_EQ(chd_decode_map(h, packed.data(), packed.data() + 16, packed.size() - 16, &back), 0);
}

}  // namespace
