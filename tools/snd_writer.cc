/*
 * Builds voice bank and WAV files byte by byte in vectors, and moves such vectors to and from
 * disk. A whole bank is made by writing the record first, then each voice's table entry followed
 * by its samples. The big-endian writers lengthen the buffer when needed; the little-endian one
 * expects the room to be there.
 */
#include "tools/snd_writer.h"

#include <cstdio>

namespace {

constexpr uint8_t k_offset_sig[10] = {0x00, 0x0C, 0x00, 0x30, 0x00, 0x3A, 0x00, 0x44, 0x00, 0x48};
constexpr uint8_t k_block_values[10] = {0x39, 0x06, 0x3D, 0x19, 0x14, 0x60, 0x1B, 0x4C, 0x75, 0x2B};

// Only ever lengthens, so bytes already written past end survive.
void grow(bytes& b, size_t end, uint8_t fill) {
  if (b.size() < end) b.resize(end, fill);
}

void put_le(bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void put_be16(bytes& b, size_t at, uint16_t v) {
  grow(b, at + 2, 0);
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

void put_be32(bytes& b, size_t at, uint32_t v) {
  grow(b, at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void snd_put_record(bytes& b, size_t at, uint8_t last_voice_index, uint8_t fill) {
  grow(b, at + 78, fill);
  for (size_t i = 0; i < 78; ++i) b[at + i] = fill;
  for (size_t i = 0; i < 10; ++i) b[at + i] = k_offset_sig[i];
  // Clears the whole block first; the ten values then land at 48 to 57 and leave six zeros after
  // them.
  for (size_t i = 16; i < 64; ++i) b[at + i] = 0;
  for (size_t i = 0; i < 10; ++i) b[at + 48 + i] = k_block_values[i];
  b[at + 74] = last_voice_index;
}

void snd_put_entry(bytes& b, size_t at, unsigned k, uint32_t sample_offset, uint32_t last_sample,
                   uint8_t fill) {
  // k counts from 1: entry 1 starts 78 bytes into the record, entry 2 at 110. A k of 0 would wrap.
  size_t e = at + 78 + 32 * size_t{k - 1};
  grow(b, e + 32, fill);
  for (size_t i = 8; i < 32; ++i) b[e + i] = fill;
  put_be32(b, e, sample_offset);
  put_be32(b, e + 4, last_sample);
}

bytes snd_file(const std::vector<std::vector<int16_t>>& voices, const snd_layout& layout) {
  bytes b(layout.record_at, layout.fill);
  // Takes 1 to 256 voices; the count is stored less one, so 256 fits the byte as 255.
  snd_put_record(b, layout.record_at, static_cast<uint8_t>(voices.size() - 1), layout.fill);
  // Room for the full table is reserved up front: two voices without a gap put the first samples
  // at 142.
  size_t samples_at = 78 + 32 * voices.size() + layout.gap;  // from the record
  for (size_t k = 0; k < voices.size(); ++k) {
    snd_put_entry(b, layout.record_at, static_cast<unsigned>(k + 1),
                  static_cast<uint32_t>(samples_at), static_cast<uint32_t>(voices[k].size() - 1),
                  layout.fill);
    size_t file_at = layout.record_at + samples_at;
    // For the first voice this also fills the gap and the table entries still to come, which later
    // rounds overwrite in place.
    grow(b, file_at + 2 * voices[k].size(), layout.fill);
    for (size_t i = 0; i < voices[k].size(); ++i) {
      put_be16(b, file_at + 2 * i, static_cast<uint16_t>(voices[k][i]));
    }
    samples_at += 2 * voices[k].size();
  }
  b.resize(b.size() + layout.tail, layout.fill);
  return b;
}

bytes expected_wav(const std::vector<int16_t>& samples, int32_t rate) {
  uint32_t data = static_cast<uint32_t>(2 * samples.size());
  bytes w(44 + data);
  // The dots hold the place of the RIFF size, which is the file's length less 8: three samples
  // give 6 data bytes and a size of 42.
  const char* ids = "RIFF....WAVEfmt ";
  for (int i = 0; i < 16; ++i) w[i] = static_cast<uint8_t>(ids[i]);
  put_le(w, 4, data + 36, 4);
  put_le(w, 16, 16, 4);
  put_le(w, 20, 1, 2);
  put_le(w, 22, 1, 2);
  put_le(w, 24, static_cast<uint32_t>(rate), 4);
  put_le(w, 28, 2 * static_cast<uint32_t>(rate), 4);
  put_le(w, 32, 2, 2);
  put_le(w, 34, 16, 2);
  w[36] = 'd';
  w[37] = 'a';
  w[38] = 't';
  w[39] = 'a';
  put_le(w, 40, data, 4);
  for (size_t i = 0; i < samples.size(); ++i)
    put_le(w, 44 + 2 * i, static_cast<uint16_t>(samples[i]), 2);
  return w;
}

bool write_bytes(const std::string& path, const bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may be written only then.
  return (std::fclose(f) == 0) && ok;
}

bytes read_bytes(const std::string& path) {
  bytes b;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that does not open gives the same empty result as an empty file.
  if (f == nullptr) return b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  return b;
}
