// Raw 2352-byte sectors made from a cooked image, as a BIN rip holds them:
// sync, header (address in BCD minutes, seconds, frames, 150 sectors after
// the disc's start, and the mode), for Mode 2 the Form 1 subheader, the 2048
// user bytes, then EDC and ECC as a drive reads them (the program does not
// check them, but a CHD writer leaves out the ECC it can make again).
#pragma once

#include <cstdint>

#include "tools/snd_writer.h"

// mode 1 or 2 (Form 1); first_lba is the disc address of the first sector.
bytes raw_from_cooked(const bytes& cooked, int mode, uint32_t first_lba = 0);

// Marks raw sector k of a Mode 2 image as Form 2 (its EDC made again, its
// user bytes 2324 from 24).
void raw_make_form2(bytes& raw, size_t k);

// n sectors of silence, as an audio track holds them.
bytes raw_audio(size_t n);
