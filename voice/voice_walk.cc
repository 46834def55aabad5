// Writing the voices of a found record, one WAV file each.
#include <cstdio>

#include "console/errormes.h"
#include "fileio/byte_order.h"
#include "fileio/wav_out.h"
#include "voice/voice_bank.h"
#include "voice/x_endian.h"

namespace {

// The only way to a pointer into the image: len bytes at off, or null when
// they do not lie wholly inside it. 64-bit operands, so that offsets and
// counts near 2^32 cannot wrap, and a form that cannot overflow either.
uint8_t* image_range(uint8_t* image, uint32_t size, uint64_t off, uint64_t len) {
  if (len > size || off > size - len) return nullptr;
  return image + off;
}

// The record is damaged: it promises bytes the file does not hold.
int32_t damaged(const char* path) { return errormes(-202, path); }

}  // namespace

int32_t vos_write(uint8_t* image, uint32_t size, uint32_t at, const char* base, const char* path,
                  int32_t rate) {
  const uint8_t* last_voice = image_range(image, size, uint64_t{at} + k_last_voice_at, 1);
  if (last_voice == nullptr) return damaged(path);
  const unsigned voices = *last_voice + 1u;

  for (unsigned k = 1; k <= voices; ++k) {
    uint64_t entry_at = uint64_t{at} + k_voice_table_at + uint64_t{k_voice_entry_size} * (k - 1);
    const uint8_t* entry = image_range(image, size, entry_at, 8);
    if (entry == nullptr) return damaged(path);
    uint32_t sample_offset = be32_at(entry);
    uint32_t last_sample = be32_at(entry + 4);
    uint8_t* samples =
        image_range(image, size, uint64_t{at} + sample_offset, 2 * (uint64_t{last_sample} + 1));
    if (samples == nullptr) return damaged(path);

    char out_name[96];
    std::snprintf(out_name, sizeof out_name, "%s_%02d.WAV", base, static_cast<int>(k));
    // The range lies inside an image whose size fits 32 bits: no wrap here.
    uint32_t count = last_sample + 1;
    uint32_t bytes = 2 * last_sample + 2;

    if (errormes(x_endian(samples, samples, count, 2), "x_endian") != 0) return -1;
    int32_t written = errormes(wav_out(out_name, samples, bytes, rate, 16, 1), "wav_out");
    // Back to the file's order: a later voice that shares these samples must
    // find them as the file holds them, not swapped once already.
    errormes(x_endian(samples, samples, count, 2), "x_endian");
    if (written != 0) return -1;
  }
  return 0;
}

int32_t vos_extract(uint8_t* image, uint32_t size, const char* base, const char* path,
                    int32_t rate) {
  int64_t at = vos_find(image, size);
  if (at < 0) return -1;
  return vos_write(image, size, static_cast<uint32_t>(at), base, path, rate);
}
