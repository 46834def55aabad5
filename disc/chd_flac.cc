// FLAC through libFLAC. A CHD stores only the FLAC frames: the stream header (the "fLaC" mark and a
// STREAMINFO block) is the same for every hunk, so the decoder is fed one made here first.
#include <FLAC/stream_decoder.h>

#include <cstring>

#include "disc/chd_codec_lib.h"

namespace {

constexpr size_t k_header_bytes = 42;  // "fLaC", 4 bytes of block header, 34 of STREAMINFO

struct flac_job {
  uint8_t header[k_header_bytes];
  const uint8_t* in;
  size_t in_n;
  size_t pos;  // bytes handed to the decoder, the header's included
  uint8_t* out;
  size_t out_n;
  size_t done;  // bytes written to out
  bool big_endian;
  bool failed;
};

FLAC__StreamDecoderReadStatus read_cb(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                      size_t* bytes, void* data) {
  flac_job& j = *static_cast<flac_job*>(data);
  size_t total = k_header_bytes + j.in_n;
  size_t n = total - j.pos < *bytes ? total - j.pos : *bytes;
  for (size_t k = 0; k < n; ++k, ++j.pos)
    buffer[k] = j.pos < k_header_bytes ? j.header[j.pos] : j.in[j.pos - k_header_bytes];
  *bytes = n;
  return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus tell_cb(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                      void* data) {
  *offset = static_cast<flac_job*>(data)->pos;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus write_cb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const buffer[], void* data) {
  flac_job& j = *static_cast<flac_job*>(data);
  uint32_t n = frame->header.blocksize;
  if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
      n > (j.out_n - j.done) / 4) {
    j.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  uint8_t* o = j.out + j.done;
  for (uint32_t k = 0; k < n; ++k) {
    for (int c = 0; c < 2; ++c, o += 2) {
      auto v = static_cast<uint16_t>(buffer[c][k]);
      o[j.big_endian ? 0 : 1] = uint8_t(v >> 8);
      o[j.big_endian ? 1 : 0] = uint8_t(v);
    }
  }
  j.done += size_t(n) * 4;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
  static_cast<flac_job*>(data)->failed = true;
}

// The STREAMINFO of a CHD's FLAC: block size, 44100 Hz, 2 channels, 16 bits, length and MD5
// unknown.
void make_header(uint8_t* h, uint32_t block) {
  static const uint8_t tmpl[k_header_bytes] = {
      'f', 'L', 'a', 'C', 0x80, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0xC4, 0x42, 0xF0};
  std::memcpy(h, tmpl, k_header_bytes);
  h[8] = h[10] = uint8_t(block >> 8);
  h[9] = h[11] = uint8_t(block);
}

}  // namespace

uint32_t chd_flac_block(uint32_t n, uint32_t limit) {
  uint32_t b = n / 4;
  while (b > limit) b /= 2;
  return b;
}

int chd_unflac(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n, uint32_t block,
               bool big_endian, size_t* consumed) {
  // STREAMINFO's block sizes are 16 bits and at least 16.
  if (out_n % 4 != 0 || block < 16 || block > 65535) return -1;
  flac_job j{};
  make_header(j.header, block);
  j.in = in;
  j.in_n = in_n;
  j.out = out;
  j.out_n = out_n;
  j.big_endian = big_endian;
  FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
  if (d == nullptr) return -1;
  bool ok = FLAC__stream_decoder_init_stream(d, read_cb, nullptr, tell_cb, nullptr, nullptr,
                                             write_cb, nullptr, error_cb,
                                             &j) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_metadata(d);
  // One frame at a time, stopping when the hunk is full: what follows the frames (a CD hunk's
  // subcode) must not be taken for more of them.
  while (ok && !j.failed && j.done < out_n) {
    if (!FLAC__stream_decoder_process_single(d) ||
        FLAC__stream_decoder_get_state(d) == FLAC__STREAM_DECODER_END_OF_STREAM)
      ok = false;
  }
  FLAC__uint64 at = 0;
  ok = ok && !j.failed && j.done == out_n && FLAC__stream_decoder_get_decode_position(d, &at) &&
       at >= k_header_bytes && at - k_header_bytes <= in_n;
  FLAC__stream_decoder_delete(d);
  if (!ok) return -1;
  *consumed = static_cast<size_t>(at - k_header_bytes);
  return 0;
}
