// The extraction of one .SND file.
#pragma once

#include <cstdint>

struct drv_search;

// Loads the file name (at most 12 characters) from the drive root held in
// path, finds its voice bank record and writes every voice as
// "<base>_NN.WAV" in the current directory at rate samples per second.
// search is the drive search that delivered the entry (null: path is a
// folder's). path must have room for the root, 12 more characters and the
// terminator; the name is appended to it. Once the file is loaded, name is
// rewritten in place to its base name, the name up to its last dot (LAST.SND
// becomes LAST).
// Returns 0; -102 for a longer name (nothing done); -503 when no buffer of
// size bytes is had, a size of 0 included (the file is never opened); -1 for
// any other failure, already reported: among them a name that holds a
// separator of the host (platform/new_file.h's new_file_leaf_at), which is
// never opened and is reported as a file that does not open.
int32_t dec_vos(drv_search* search, char* path, char* name, uint64_t size, int32_t rate);
