/*
 * Lays out a disc image in memory: the sectors of the tracks, then a chain of chunks that
 * describes them, then a trailer with the chain's offset. A first pass over the tracks appends
 * their sectors and notes byte offsets for each; a second pass, by session, turns those offsets
 * into chunks. The sector data therefore has to be complete before a chunk is built. The version
 * sets the chunk ids and whether offsets take 4 or 8 bytes.
 */
#include <cstring>

#include "tools/rip_writers.h"

namespace {

void be(bytes& b, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint8_t bcd(uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Exactly four characters of id are copied. The length counts the body alone, so an empty body
// still adds 8 bytes.
void chunk(bytes& chain, const char* id, const bytes& body) {
  chain.insert(chain.end(), id, id + 4);
  be(chain, body.size(), 4);
  chain.insert(chain.end(), body.begin(), body.end());
}

uint32_t mode_code(const rip_disc_track& t, uint32_t sector_size) {
  // Empty cooked bytes mark audio, whatever t.mode says.
  if (t.cooked.empty()) return sector_size == 2448 ? 0x10 : 0x07;
  switch (sector_size) {
    case 2048:
      return t.mode == 1 ? 0x00 : 0x02;
    case 2352:
      return t.mode == 1 ? 0x05 : 0x06;
    case 2336:
      return 0x03;  // Mode 2 only
    default:
      return t.mode == 1 ? 0x11 : 0x0F;
  }
}

// A cue entry: control/address, track and index in BCD, and the sector.
void cue_entry(bytes& b, bool msf, uint8_t control, uint8_t track, uint8_t index, int64_t lba) {
  b.push_back(control);
  b.push_back(track);
  b.push_back(index);
  b.push_back(0);
  if (msf) {
    // Sector -150 gives 0, written 00:00:00; sector 0 gives 150, written 00:02:00.
    uint32_t a = static_cast<uint32_t>(lba + 150);
    b.push_back(0);
    b.push_back(bcd(a / 4500));
    b.push_back(bcd(a / 75 % 60));
    b.push_back(bcd(a % 75));
  } else {
    // A negative sector is stored in two's complement: -150 becomes FF FF FF 6A.
    be(b, static_cast<uint32_t>(static_cast<int32_t>(lba)), 4);
  }
}

}  // namespace

bytes nrg_image(const rip_disc& disc, int version, bool track_at_once) {
  const bool v2 = version == 2;
  const int width = v2 ? 8 : 4;
  bytes image, chain;
  std::vector<uint64_t> index0, index1, end;
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const rip_disc_track& t = disc.tracks[i];
    uint32_t size = t.cooked.empty() ? rip_audio_size(disc.sector_size) : disc.sector_size;
    // index0 and index1 differ only for the first track of a disc-at-once image: with 150 pregap
    // sectors of 2352 bytes they are 0 and 352800.
    index0.push_back(image.size());
    if (i == 0 && !track_at_once) image.resize(image.size() + size_t{disc.nero_pregap} * size, 0);
    index1.push_back(image.size());
    bytes s = rip_track_sectors(t, disc.sector_size);
    image.insert(image.end(), s.begin(), s.end());
    end.push_back(image.size());
  }
  // Needs at least one track, and the last track must carry the highest session number.
  const int sessions = disc.tracks.back().session;
  for (int s = 1; s <= sessions; ++s) {
    // Each session needs a track of its own, and its tracks must be adjacent, as the loops below
    // take the whole range from first to last.
    size_t first = SIZE_MAX, last = 0;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
      if (disc.tracks[i].session != s) continue;
      if (first == SIZE_MAX) first = i;
      last = i;
    }
    if (track_at_once) {
      bytes etn;
      for (size_t i = first; i <= last; ++i) {
        const rip_disc_track& t = disc.tracks[i];
        be(etn, index1[i], width);
        be(etn, end[i] - index1[i], width);
        be(etn, mode_code(t, disc.sector_size), 4);
        be(etn, t.lba, 4);
        be(etn, 0, 4);
        if (v2) be(etn, 0, 4);
      }
      chunk(chain, v2 ? "ETN2" : "ETNF", etn);
    } else {
      bytes cue;
      const rip_disc_track& f = disc.tracks[first];
      const rip_disc_track& l = disc.tracks[last];
      // Counted from index1, so pregap bytes do not lengthen the track: 23520 bytes of 2352-byte
      // sectors at sector 0 put the lead-out at 10.
      uint32_t lead_out =
          l.lba + static_cast<uint32_t>(
                      (end[last] - index1[last]) /
                      (l.cooked.empty() ? rip_audio_size(disc.sector_size) : disc.sector_size));
      cue_entry(cue, !v2, f.cooked.empty() ? 0x01 : 0x41, 0, 0, int64_t{f.lba} - 150);
      for (size_t i = first; i <= last; ++i) {
        const rip_disc_track& t = disc.tracks[i];
        uint8_t control = t.cooked.empty() ? 0x01 : 0x41;
        // Track numbers run on across sessions, in BCD: the twelfth track is 0x12. Only a
        // session's first track has its index 0 ahead of index 1.
        cue_entry(cue, !v2, control, bcd(static_cast<uint32_t>(i + 1)), 0,
                  int64_t{t.lba} - (i == first ? 150 : 0));
        cue_entry(cue, !v2, control, bcd(static_cast<uint32_t>(i + 1)), 1, t.lba);
      }
      cue_entry(cue, !v2, l.cooked.empty() ? 0x01 : 0x41, 0xAA, 1, lead_out);
      chunk(chain, v2 ? "CUEX" : "CUES", cue);

      // Bytes 0 to 3 are filled in last, once the entries have given the chunk its final size. The
      // track numbers at 20 and 21 are plain binary, unlike those in the cue.
      bytes dao(22, 0);
      dao[20] = static_cast<uint8_t>(first + 1);
      dao[21] = static_cast<uint8_t>(last + 1);
      for (size_t i = first; i <= last; ++i) {
        const rip_disc_track& t = disc.tracks[i];
        // An entry takes 30 bytes with 4-byte offsets and 42 with 8-byte ones.
        dao.insert(dao.end(), 12, 0);  // ISRC
        be(dao, t.cooked.empty() ? rip_audio_size(disc.sector_size) : disc.sector_size, 2);
        dao.push_back(static_cast<uint8_t>(mode_code(t, disc.sector_size)));
        dao.insert(dao.end(), 3, 0);
        be(dao, index0[i], width);
        be(dao, index1[i], width);
        be(dao, end[i], width);
      }
      // The header's first four bytes: the chunk's size, little-endian.
      for (int k = 0; k < 4; ++k) dao[k] = static_cast<uint8_t>(dao.size() >> (8 * k));
      chunk(chain, v2 ? "DAOX" : "DAOI", dao);
    }
    bytes sinf;
    be(sinf, last - first + 1, 4);
    chunk(chain, "SINF", sinf);
  }
  bytes mtyp;
  be(mtyp, 1, 4);
  chunk(chain, "MTYP", mtyp);
  chunk(chain, "END!", {});
  // Taken before the chain is appended, so it points at the first chunk.
  uint64_t chain_at = image.size();
  image.insert(image.end(), chain.begin(), chain.end());
  image.insert(image.end(), v2 ? "NER5" : "NERO", (v2 ? "NER5" : "NERO") + 4);
  be(image, chain_at, width);
  return image;
}
