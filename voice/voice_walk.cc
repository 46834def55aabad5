// Writing the voices of a found record, one WAV file each. The image is only
// read: each voice is swapped piece by piece into one small buffer and written
// from there, so voices that share samples each get them as the file holds
// them. Every read of the image runs under map_guard, as the image may be a
// mapping of a file that shrinks meanwhile; and what was read is kept only
// once the file is known to still hold it (map_holds), since a cut inside the
// last page reads as zeros instead of faulting.
#include <cstdio>

#include "platform/byte_order.h"
#include "fileio/wav_commit.h"
#include "messages/errormes.h"
#include "platform/file_map.h"
#include "voice/voice_bank.h"
#include "voice/x_endian.h"

namespace {

// Large enough that a write costs little per byte, small enough to stay in
// the processor's cache between the swap and the write.
constexpr uint32_t k_piece_bytes = 256 << 10;
alignas(64) uint8_t g_piece[k_piece_bytes];

// The only way to a pointer into the image: len bytes at off, or null when
// they do not lie wholly inside it. 64-bit operands, so that offsets and
// counts near 2^32 cannot wrap, and a form that cannot overflow either.
const uint8_t* image_range(const uint8_t* image, uint32_t size, uint64_t off, uint64_t len) {
  if (len > size || off > size - len) return nullptr;
  return image + off;
}

// The record is damaged: it promises bytes the file does not hold.
int32_t damaged(const char* path) { return errormes(-202, path); }

// The mapped file shrank under the program: its bytes could not be read.
int32_t unreadable() { return errormes(-601, "fread_chk"); }

// The voice count and the two numbers of each entry, read in one guarded go.
// voices is 0 when the count itself lies outside the image; entries counts the
// entries that lie wholly inside it.
struct voice_table {
  const uint8_t* image;
  uint32_t size, at;
  unsigned voices = 0, entries = 0;
  uint32_t sample_offset[256] = {}, last_sample[256] = {};
};

void read_table(void* job) {
  voice_table& t = *static_cast<voice_table*>(job);
  const uint8_t* last_voice = image_range(t.image, t.size, uint64_t{t.at} + k_last_voice_at, 1);
  if (last_voice == nullptr) return;
  t.voices = *last_voice + 1u;
  for (unsigned k = 1; k <= t.voices; ++k) {
    uint64_t entry_at = uint64_t{t.at} + k_voice_table_at + uint64_t{k_voice_entry_size} * (k - 1);
    const uint8_t* entry = image_range(t.image, t.size, entry_at, 8);
    if (entry == nullptr) return;
    t.sample_offset[k - 1] = be32_at(entry);
    t.last_sample[k - 1] = be32_at(entry + 4);
    t.entries = k;
  }
}

struct piece_swap {
  const uint8_t* from;
  uint32_t count;
  int32_t result;
};

void swap_piece(void* job) {
  piece_swap& p = *static_cast<piece_swap*>(job);
  p.result = x_endian(p.from, g_piece, p.count, 2);
}

struct record_find {
  const uint8_t* image;
  uint32_t size;
  int64_t at;
};

void find_record(void* job) {
  record_find& f = *static_cast<record_find*>(job);
  f.at = vos_find(f.image, f.size);
}

// Writes one voice of bytes bytes at samples: the pieces, then the commit.
int32_t write_voice(const char* out_name, const uint8_t* samples, uint32_t bytes, int32_t rate) {
  if (errormes(wav_begin(out_name, bytes, rate, 16, 1), "wav_out") != 0) return -1;
  for (uint32_t done = 0; done < bytes;) {
    uint32_t n = bytes - done < k_piece_bytes ? bytes - done : k_piece_bytes;
    piece_swap p{samples + done, n / 2, 0};
    if (map_guard(swap_piece, &p) != 0) {
      wav_abandon();
      return unreadable();
    }
    if (errormes(p.result, "x_endian") != 0) {
      wav_abandon();
      return -1;
    }
    if (errormes(wav_put(g_piece, n), "wav_out") != 0) return -1;
    done += n;
  }
  // After the swap, before the commit: the samples came from the file whole.
  if (!map_holds(samples, bytes)) {
    wav_abandon();
    return unreadable();
  }
  return errormes(wav_finish(), "wav_out");
}

}  // namespace

int32_t vos_write(const uint8_t* image, uint32_t size, uint32_t at, const char* base,
                  const char* path, int32_t rate) {
  voice_table t;
  t.image = image;
  t.size = size;
  t.at = at;
  if (map_guard(read_table, &t) != 0) return unreadable();
  // The count and the entries read, wherever they ended.
  uint64_t table_end = t.entries != 0 ? uint64_t{at} + k_voice_table_at +
                                            uint64_t{k_voice_entry_size} * (t.entries - 1) + 8
                                      : uint64_t{at} + k_last_voice_at + 1;
  if (!map_holds(image, table_end < size ? table_end : size)) return unreadable();
  if (t.voices == 0) return damaged(path);

  for (unsigned k = 1; k <= t.voices; ++k) {
    if (k > t.entries) return damaged(path);
    uint32_t sample_offset = t.sample_offset[k - 1];
    uint32_t last_sample = t.last_sample[k - 1];
    const uint8_t* samples =
        image_range(image, size, uint64_t{at} + sample_offset, 2 * (uint64_t{last_sample} + 1));
    if (samples == nullptr) return damaged(path);

    char out_name[96];
    std::snprintf(out_name, sizeof out_name, "%s_%02d.WAV", base, static_cast<int>(k));
    // The range lies inside an image whose size fits 32 bits: no wrap here.
    if (write_voice(out_name, samples, 2 * last_sample + 2, rate) != 0) return -1;
  }
  return 0;
}

int32_t vos_extract(const uint8_t* image, uint32_t size, const char* base, const char* path,
                    int32_t rate) {
  record_find f{image, size, -1};
  if (map_guard(find_record, &f) != 0) return unreadable();
  // A record is found in bytes that were there, and none is missed for zeros
  // where the file was cut.
  uint64_t scanned = f.at < 0 ? size : static_cast<uint64_t>(f.at) + k_signed_size;
  if (!map_holds(image, scanned)) return unreadable();
  if (f.at < 0) return -1;
  return vos_write(image, size, static_cast<uint32_t>(f.at), base, path, rate);
}
