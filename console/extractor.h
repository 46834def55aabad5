// The console dialogue: the drive letter asked for, then the pass over it.
#pragma once

// Runs the whole program once and returns its exit status: 0 once the search
// has been walked to its end, whatever happened to each file; -1 when the reply
// is no drive letter or the drive's root holds nothing that matches "*.SND".
int run_extractor();
