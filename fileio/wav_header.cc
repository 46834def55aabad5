/*
 * Fills the fixed RIFF, fmt and data chunk fields in place, deriving frame size and byte rate from
 * arguments that wav_begin has already checked.
 */
#include "fileio/wav_header.h"

#include "platform/byte_order.h"

void wav_header(uint8_t out[k_wav_header_size], uint32_t data_len, int32_t rate, uint16_t bits,
                uint16_t channels) {
  uint16_t width = static_cast<uint16_t>(bits / 8);
  // Bytes for one sample across the channels: 16-bit stereo gives 2 * 2 = 4, and at rate 11000 a
  // byte rate of 44000.
  uint16_t block_align = static_cast<uint16_t>(channels * width);
  // 36 = 4 for "WAVE" + 8 + 16 for the fmt chunk + 8 for the data chunk's head.
  uint32_t riff_size = data_len + 36;
  uint32_t byte_rate = uint32_t{block_align} * static_cast<uint32_t>(rate);
  const uint8_t ids[4][4] = {
      {'R', 'I', 'F', 'F'}, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '}, {'d', 'a', 't', 'a'}};
  for (int i = 0; i < 4; ++i) out[0 + i] = ids[0][i];
  put_le32(out + 4, riff_size);
  for (int i = 0; i < 4; ++i) out[8 + i] = ids[1][i];
  for (int i = 0; i < 4; ++i) out[12 + i] = ids[2][i];
  put_le32(out + 16, 16);  // fmt chunk size
  put_le16(out + 20, 1);   // PCM
  put_le16(out + 22, channels);
  put_le32(out + 24, static_cast<uint32_t>(rate));
  put_le32(out + 28, byte_rate);
  put_le16(out + 32, block_align);
  put_le16(out + 34, bits);
  for (int i = 0; i < 4; ++i) out[36 + i] = ids[3][i];
  // Must equal the sample bytes that follow; wav_finish gives the file up when the bytes put
  // differ from this length.
  put_le32(out + 40, data_len);
}
