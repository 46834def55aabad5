// Encoders of CHD hunks, the counterparts of disc/chd_codec.h, through the same libraries: for our
// own CHD writer and the codecs' tests. Each returns the compressed hunk, or an empty one when the
// codec is unknown, the sizes do not suit it, or the library fails.
#pragma once

#include <cstdint>
#include <vector>

// hunk_bytes bytes at hunk, unit_bytes as in the header (2448 for a CD). The CD codecs leave out
// the sync and ECC of each frame whose ECC is the one the reader makes again (Mode 1 and Mode 2
// Form 1 sectors).
std::vector<uint8_t> chd_encode_hunk(uint32_t tag, const uint8_t* hunk, uint32_t hunk_bytes,
                                     uint32_t unit_bytes);
