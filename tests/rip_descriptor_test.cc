// The rip tools' descriptors as bytes: which track each form names, and the
// damaged forms refused.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "disc/alcohol.h"
#include "disc/clone_cd.h"
#include "disc/nero.h"
#include "tools/rip_writers.h"

namespace {

TEST(RipDescriptors, CloneCdForms) {
  const std::string audio_then_data =
      "[Entry 0]\nSession=1\nPoint=0x01\nPLBA=0\n[Entry 1]\nSession=1\nPoint=0xa2\nPLBA=900\n"
      "[Entry 2]\nSession=2\nPoint=0x02\nPLBA=12300\n[TRACK 1]\nMODE=0\nINDEX 1=0\n"
      "[TRACK 2]\nMODE=2\nINDEX 1=12300\n";
  struct row {
    const char* what;
    std::string text;
    int result;
    uint64_t lba, count;  // count: UINT64_MAX when nothing bounds the track
  };
  const row rows[] = {
      {"one data track, no table of contents", "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n", 0, 0,
       UINT64_MAX},
      {"a byte-order mark, CR line ends, keys in lower case, blanks around =",
       "\xEF\xBB\xBF[CloneCD]\r[track 1]\rmode = 1\rindex 1 = 0\r", 0, 0, UINT64_MAX},
      {"audio, then data in a second session", "[CloneCD]\n" + audio_then_data, 0, 12300,
       UINT64_MAX},
      {"data then audio: the lead-out of the session ends the data track",
       "[CloneCD]\n[Entry 0]\nPoint=0xA2\nPLBA=500\n[TRACK 1]\nMODE=1\nINDEX 1=0\n"
       "[TRACK 2]\nMODE=0\nINDEX 0=700\nINDEX 1=850\n",
       0, 0, 500},
      {"data then audio, no lead-out: the next track's pregap ends it",
       "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\nINDEX 0=700\nINDEX 1=850\n", 0,
       0, 700},
      {"two data sessions: the later one",
       "[CloneCD]\n[Entry 0]\nSession=1\nPoint=1\nPLBA=0\n"
       "[Entry 1]\nSession=2\nPoint=2\nPLBA=20000\n"
       "[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=1\n"
       "INDEX 1=20000\n",
       0, 20000, UINT64_MAX},
      // A track that says too little to be placed, in a later session:
      // refused, never the first session's track instead.
      {"a second session's data track without INDEX 1",
       "[CloneCD]\n[Entry 0]\nSession=2\nPoint=2\nPLBA=20000\n"
       "[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=1\n",
       -1, 0, 0},
      {"a second session's track without its MODE",
       "[CloneCD]\n[Entry 0]\nSession=2\nPoint=2\nPLBA=20000\n"
       "[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nINDEX 1=20000\n",
       -1, 0, 0},
      {"a lead-out at the track's start bounds nothing",
       "[CloneCD]\n[Entry 0]\nPoint=0xA2\nPLBA=0\n[TRACK 1]\nMODE=1\nINDEX 1=0\n", 0, 0,
       UINT64_MAX},
      {"a lead-out before the track's start bounds nothing",
       "[CloneCD]\n[Entry 0]\nPoint=1\nPLBA=300\n[Entry 1]\nPoint=0xA2\nPLBA=200\n"
       "[TRACK 1]\nMODE=1\nINDEX 1=300\n",
       0, 300, UINT64_MAX},
      {"a lead-out one sector after the start bounds the track to it",
       "[CloneCD]\n[Entry 0]\nPoint=0xA2\nPLBA=1\n[TRACK 1]\nMODE=1\nINDEX 1=0\n", 0, 0, 1},
      {"two tracks at one start: neither bounds the other",
       "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\nINDEX 1=0\n", 0, 0, UINT64_MAX},
      {"an INDEX 1 out of one layout's range where the table of contents places the track",
       "[CloneCD]\n[Entry 0]\nSession=1\nPoint=0x01\nPLBA=0\n[Entry 1]\nSession=2\n"
       "Point=0x02\nPLBA=12300\n[TRACK 1]\nMODE=0\nINDEX 1=0\n[TRACK 2]\nMODE=1\n"
       "INDEX 1=-5\n",
       0, 12300, UINT64_MAX},
      {"a last session of two data tracks: its first",
       "[CloneCD]\n[Entry 0]\nSession=1\nPoint=1\nPLBA=0\n[Entry 1]\nSession=2\nPoint=2\n"
       "PLBA=20000\n[Entry 2]\nSession=2\nPoint=3\nPLBA=20500\n[TRACK 1]\nMODE=1\n"
       "INDEX 1=0\n[TRACK 2]\nMODE=2\nINDEX 1=20000\n[TRACK 3]\nMODE=1\nINDEX 1=20500\n",
       0, 20000, 500},
      {"no [CloneCD] first", "[TRACK 1]\nMODE=1\nINDEX 1=0\n", -1, 0, 0},
      {"only audio", "[CloneCD]\n[TRACK 1]\nMODE=0\nINDEX 1=0\n", -1, 0, 0},
      {"a negative start", "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=-150\n", -1, 0, 0},
      {"a start past 32 bits", "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=4294967296\n", -1, 0, 0},
      {"a number of eleven digits", "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=00000000001\n", -1, 0,
       0},
      {"track 100 after a good track 1",
       "[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 100]\nMODE=1\nINDEX 1=0\n", -1, 0, 0},
      {"an open section name", "[CloneCD]\n[TRACK 1\nMODE=1\nINDEX 1=0\n", -1, 0, 0},
      {"a NUL byte",
       std::string("[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n") + std::string(1, '\0'), -1, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rip_track layouts[k_ccd_layouts];
    disc_refusal why;
    ASSERT_EQ(ccd_parse(r.text.data(), r.text.size(), UINT64_MAX, layouts, &why), r.result);
    if (r.result != 0) continue;
    const rip_track& t = layouts[0];
    EXPECT_EQ(t.disc_lba, r.lba);
    EXPECT_EQ(t.track.start, r.lba * 2352);
    EXPECT_EQ(t.track.sector_size, 2352u);
    EXPECT_EQ(t.track.count, r.count);
  }
}

// Where each layout of the .img puts the second session's data track: its
// place on the disc from the table of contents, its place in the .img from
// the gaps stored, left out as the lead-out gives them, INDEX 1 as the .img's
// count, 11,400 sectors a session, the pregap kept, or what the .img's size
// proves kept.
TEST(RipDescriptors, CloneCdLayoutsOfTheSectorsBetweenSessions) {
  const std::string text =
      "[CloneCD]\n[Entry 0]\nSession=1\nPoint=0xa2\nPLBA=1000\n[Entry 1]\nSession=1\n"
      "Point=1\nPLBA=0\n[Entry 2]\nSession=2\nPoint=2\nPLBA=13000\n[TRACK 1]\nMODE=1\n"
      "INDEX 1=0\n[TRACK 2]\nMODE=2\nINDEX 1=1200\n[Entry 3]\nSession=2\nPoint=0xa2\n"
      "PLBA=14000\n";
  rip_track l[k_ccd_layouts];
  disc_refusal why;
  // Without the .img's size no count is proven.
  ASSERT_EQ(ccd_parse(text.data(), text.size(), UINT64_MAX, l, &why), 0);
  EXPECT_EQ(l[5].track.sector_size, 0u);
  // An .img of the disc's 14,000 sectors less the gap's 12,000 but 300.
  ASSERT_EQ(ccd_parse(text.data(), text.size(), (14000 - 12000 + 300) * 2352, l, &why), 0);
  const uint64_t want[k_ccd_layouts] = {
      13000, 1000, 1200, 13000 - 11400, 13000 - 12000 + 150, 13000 - 12000 + 300};
  for (int k = 0; k < k_ccd_layouts; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(l[k].disc_lba, 13000u);
    EXPECT_EQ(l[k].track.start, want[k] * 2352);
    ASSERT_EQ(l[k].earlier.size(), 1u);
    EXPECT_EQ(l[k].earlier[0].start, 0u);
    EXPECT_EQ(l[k].earlier[0].count, 1000u);  // up to the first session's lead-out
  }
  // A mode CloneCD does not write, in the last session: refused, never the
  // first session instead.
  std::string odd = text;
  odd.replace(odd.rfind("MODE=2"), 6, "MODE=3");
  EXPECT_EQ(ccd_parse(odd.data(), odd.size(), UINT64_MAX, l, &why), -1);
  EXPECT_EQ(why.why, k_refused_mode);
  EXPECT_EQ(why.track, 2);
  EXPECT_EQ(why.mode, "3");
}

// An Alcohol descriptor whose offsets point past its bytes is refused; every
// shorter descriptor, and every shorter Nero chain, is parsed without a read
// outside its bytes (the sanitizer build sees one).
TEST(RipDescriptors, OffsetsPastTheBytesAreRefused) {
  rip_disc d;
  rip_disc_track audio, data;
  audio.audio_sectors = 10;
  data.cooked = bytes(40 * 2048, 0);
  data.lba = rip_next_session(10);
  data.session = 2;
  d.tracks = {audio, data};
  std::string dir = ::testing::TempDir();
  ASSERT_TRUE(mds_write(d, dir, "vv-rip-descriptor"));
  bytes mds = read_bytes(dir + "/vv-rip-descriptor.mds");
  std::remove((dir + "/vv-rip-descriptor.mds").c_str());
  std::remove((dir + "/vv-rip-descriptor.mdf").c_str());
  rip_track t;
  std::string name;
  disc_refusal why;
  ASSERT_EQ(mds_parse(mds.data(), mds.size(), &t, &name, &why), 0);
  EXPECT_EQ(t.disc_lba, data.lba);
  EXPECT_EQ(t.track.start, 10u * 2352);
  EXPECT_EQ(t.track.count, 40u);
  EXPECT_EQ(name, "");
  const size_t session2 = 88 + 24;
  for (size_t field : {size_t{0x50}, session2 + 0x14}) {
    bytes b = mds;
    b[field + 3] = 0x7F;
    EXPECT_EQ(mds_parse(b.data(), b.size(), &t, &name, &why), -1) << field;
  }
  for (size_t cut = 0; cut < mds.size(); cut += 7) {
    // A shorter descriptor: never a read past its end (the sanitizers see one).
    bytes b(mds.begin(), mds.begin() + static_cast<long>(cut));
    mds_parse(b.data(), b.size(), &t, &name, &why);
  }

  d.sector_size = 2048;
  bytes nrg = nrg_image(d, 2);
  uint64_t chain_at, chain_end;
  bool v2;
  ASSERT_TRUE(nrg_footer(nrg.data() + nrg.size() - 12, 12, nrg.size(), &chain_at, &chain_end, &v2));
  EXPECT_TRUE(v2);
  const uint8_t* chain = nrg.data() + chain_at;
  const size_t n = static_cast<size_t>(chain_end - chain_at);
  ASSERT_EQ(nrg_parse(chain, n, chain_at, &t, &why), 0);
  EXPECT_EQ(t.disc_lba, data.lba);
  EXPECT_EQ(t.track.sector_size, 2048u);
  for (size_t cut = 0; cut < n; ++cut) {
    bytes b(chain, chain + cut);
    nrg_parse(b.data(), b.size(), chain_at, &t, &why);
  }
  EXPECT_FALSE(nrg_footer(nrg.data(), 7, 7, &chain_at, &chain_end, &v2));
}

}  // namespace

namespace {

// A Nero chain built by hand: chunks of an id and a body, then END!.
void nrg_chunk(bytes& chain, const char* id, const bytes& body) {
  chain.insert(chain.end(), id, id + 4);
  const size_t at = chain.size();
  chain.resize(at + 4);
  put_be32(chain, at, static_cast<uint32_t>(body.size()));
  chain.insert(chain.end(), body.begin(), body.end());
}

// A DAOX body of tracks numbered from first: each {sector size, mode,
// start, end}.
bytes daox(int first, const std::vector<std::array<uint64_t, 4>>& tracks) {
  bytes b(22 + 42 * tracks.size(), 0);
  b[20] = static_cast<uint8_t>(first);
  b[21] = static_cast<uint8_t>(first + static_cast<int>(tracks.size()) - 1);
  for (size_t k = 0; k < tracks.size(); ++k) {
    const size_t at = 22 + 42 * k;
    put_be16(b, at + 12, static_cast<uint16_t>(tracks[k][0]));
    b[at + 14] = static_cast<uint8_t>(tracks[k][1]);
    put_be32(b, at + 30, static_cast<uint32_t>(tracks[k][2]));
    put_be32(b, at + 38, static_cast<uint32_t>(tracks[k][3]));
  }
  return b;
}

// An ETN2 body of one track: start, length, mode, its first sector.
bytes etn2(uint64_t start, uint64_t length, uint32_t mode, uint32_t lba) {
  bytes b(32, 0);
  put_be32(b, 4, static_cast<uint32_t>(start));
  put_be32(b, 12, static_cast<uint32_t>(length));
  put_be32(b, 16, mode);
  put_be32(b, 20, lba);
  return b;
}

}  // namespace

// A mode refusal names the track by its number on the disc, counted over
// every chunk before it, disc-at-once and track-at-once alike; so does a
// later session's track of a mode not read after sessions of several
// tracks.
TEST(RipDescriptors, NeroTrackNumbersCountEveryChunkBefore) {
  const uint64_t audio_end = 10 * 2352, data_end = audio_end + 20 * 2048;
  struct row {
    const char* what;
    std::vector<std::pair<const char*, bytes>> chunks;
    int track;
  };
  const row rows[] = {
      {"disc-at-once audio and data, then a track-at-once session",
       {{"DAOX", daox(1, {{2352, 0x07, 0, audio_end}, {2048, 0x00, audio_end, data_end}})},
        {"ETN2", etn2(data_end, 2048 * 10, 0x04, 20000)}},
       3},
      {"two track-at-once sessions of two tracks, then a third",
       {{"ETN2",
         [&] {
           bytes b = etn2(0, audio_end, 0x07, 0), d = etn2(audio_end, 20 * 2048, 0x00, 10);
           b.insert(b.end(), d.begin(), d.end());
           return b;
         }()},
        {"ETN2",
         [&] {
           bytes b = etn2(data_end, 0, 0x07, 12000), d = etn2(data_end, 2048 * 10, 0x00, 12000);
           b.insert(b.end(), d.begin(), d.end());
           return b;
         }()},
        {"ETN2", etn2(data_end + 2048 * 10, 2048, 0x04, 30000)}},
       5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes chain;
    for (const auto& [id, body] : r.chunks) nrg_chunk(chain, id, body);
    nrg_chunk(chain, "END!", {});
    rip_track t;
    disc_refusal why;
    ASSERT_EQ(nrg_parse(chain.data(), chain.size(), uint64_t{1} << 20, &t, &why), -1);
    EXPECT_EQ(why.why, k_refused_mode);
    EXPECT_EQ(why.track, r.track);
    EXPECT_EQ(why.mode, "0x04");
  }
}
