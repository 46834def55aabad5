// The codecs of a build made without their libraries: no CHD is read.
#include "disc/chd_codec.h"

bool chd_codecs_built() { return false; }
bool chd_codec_known(uint32_t) { return false; }
int chd_codec_decode(uint32_t, const uint8_t*, size_t, uint8_t*, uint32_t, uint32_t) { return -1; }
