/*
 * Turns a ripped disc into a CloneCD pair, a .ccd text sheet and an .img of raw 2352-byte sectors.
 * One pass per session builds the table of contents; a later pass over the tracks adds their sheet
 * sections and lays their sectors into the image. Both outputs are built in memory, so a disc
 * refused on the way leaves no file behind.
 */
#include <cstdio>
#include <string>

#include "tools/rip_writers.h"

namespace {

// Audio tracks carry their own sector count; cooked data is rounded up to whole 2048-byte sectors,
// so 2049 bytes take 2.
uint32_t length_of(const rip_disc_track& t) {
  return t.cooked.empty() ? t.audio_sectors
                          : static_cast<uint32_t>((t.cooked.size() + 2047) / 2048);
}

// The minute, second and frame fields count from 150 sectors before sector 0, at 75 frames a
// second: plba 0 gives 0:02:00.
std::string entry(int k, int session, int point, int control, int64_t plba) {
  int64_t a = plba + 150;
  char b[400];
  std::snprintf(b, sizeof b,
                "[Entry %d]\nSession=%d\nPoint=0x%02x\nADR=0x01\nControl=0x%02x\nTrackNo=0\n"
                "AMin=0\nASec=0\nAFrame=0\nALBA=-150\nZero=0\nPMin=%d\nPSec=%d\nPFrame=%d\n"
                "PLBA=%lld\n",
                k, session, point, control, static_cast<int>(a / 4500),
                static_cast<int>(a / 75 % 60), static_cast<int>(a % 75),
                static_cast<long long>(plba));
  return b;
}

}  // namespace

bool ccd_write(const rip_disc& disc, const std::string& dir, const std::string& stem,
               ccd_gaps gaps) {
  if (disc.sector_size != 2352 || disc.tracks.empty()) return false;
  // The last track's session serves as the count, so tracks must come in session order, numbered
  // from 1.
  int sessions = disc.tracks.back().session;
  std::string toc;
  int entries = 0;
  for (int s = 1; s <= sessions; ++s) {
    int first = 0, last = 0, control = 0;
    uint32_t lead_out = 0;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
      const rip_disc_track& t = disc.tracks[i];
      if (t.session != s) continue;
      if (first == 0) {
        first = static_cast<int>(i) + 1;
        control = t.cooked.empty() ? 0x00 : 0x04;
      }
      last = static_cast<int>(i) + 1;
      lead_out = t.lba + length_of(t);
    }
    // A0: the first track (as PMin), A1: the last, A2: the lead-out.
    toc += entry(entries++, s, 0xA0, control, (first * 60) * 75 - 150);
    // The track number has to come out as PMin, hence number * 4500 less the 150 that entry adds:
    // track 2 gives plba 8850, then 2:00:00.
    toc += entry(entries++, s, 0xA1, control, (last * 60) * 75 - 150);
    toc += entry(entries++, s, 0xA2, control, lead_out);
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
      const rip_disc_track& t = disc.tracks[i];
      if (t.session == s)
        toc += entry(entries++, s, static_cast<int>(i) + 1, t.cooked.empty() ? 0x00 : 0x04, t.lba);
    }
  }
  std::string text = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=" + std::to_string(entries) +
                     "\nSessions=" + std::to_string(sessions) +
                     "\nDataTracksScrambled=0\nCDTextLength=0\n";
  for (int s = 1; s <= sessions; ++s)
    text += "[Session " + std::to_string(s) + "]\nPreGapMode=1\nPreGapSubC=0\n";
  text += toc;
  bytes img;
  const bool pregap = gaps == ccd_gaps::pregap_kept || gaps == ccd_gaps::pregap_kept_session_index;
  uint32_t left_out = 0, end = 0, session_at = 0;
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const rip_disc_track& t = disc.tracks[i];
    // A new session's track comes right after the last one's sectors when
    // the gap is left out, or after its first pregap when that is kept.
    if (gaps != ccd_gaps::stored && i > 0 && t.session != disc.tracks[i - 1].session) {
      // Example: a session ends at sector 1000 and the next track is at 12400. Without the pregap
      // left_out grows by 11400 and the track lands at 1000; with it, by 11250, landing at 1150
      // with session_at 1000, so its session index is 150.
      left_out += t.lba - end - (pregap ? 150 : 0);
      session_at = t.lba - left_out - (pregap ? 150 : 0);
    }
    end = t.lba + length_of(t);
    const uint32_t at = t.lba - left_out;
    const uint32_t index = gaps == ccd_gaps::left_out_file_index         ? at
                           : gaps == ccd_gaps::pregap_kept_session_index ? at - session_at
                                                                         : t.lba;
    char b[120];
    std::snprintf(b, sizeof b, "[TRACK %zu]\nMODE=%d\nINDEX 1=%u\n", i + 1,
                  t.cooked.empty() ? 0 : t.mode, index);
    text += b;
    // Sector L of the disc at byte L * 2352 when the gaps are stored, as zeros.
    if (size_t{at} * 2352 < img.size()) return false;
    // The check above refuses overlapping tracks, so this can only pad, never cut sectors already
    // placed.
    img.resize(size_t{at} * 2352, 0);
    bytes s = rip_track_sectors(t, 2352);
    img.insert(img.end(), s.begin(), s.end());
  }
  // Text files of rip tools on their home host end lines in CRLF.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return write_bytes(dir + "/" + stem + ".ccd", bytes(crlf.begin(), crlf.end())) &&
         write_bytes(dir + "/" + stem + ".img", img);
}
