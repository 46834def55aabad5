// Which directory entries are voice files, and at what sample rate they play.
#pragma once

#include <cstdint>

inline constexpr int32_t k_rate_inter = 11000;  // not 11025
inline constexpr int32_t k_rate_last = 33000;   // not 32000

// 11000 for a name whose first five characters are "INTER", 33000 for the name
// "LAST.SND", 0 for any other name (it is skipped). Only ASCII letters are
// compared without case.
int32_t voice_rate(const char* name);
