// Committing a WAV file whole: the one writer of output files.
//
// A WAV is written to a new file of its own in the folder of its final name
// and put in place only once every byte is written: where the name is free
// and the host allows it, a file without a name (nothing is left of it if the
// process dies) that gets the final name at the end; otherwise a temporary
// ".<final name>.<process id>-<n>.tmp", created exclusively, that is closed
// and then renamed over the file of the final name at once (a file without a
// name that the file system refuses to name is copied into one). So a file
// under a final name is always whole; a failure, or an interruption, removes
// the temporary and leaves a file of the final name from before as it was;
// a link under the final name is replaced, never written through. Only a hard
// kill can leave a temporary behind (on Windows not even that while it is
// being written); the next run picks other names.
//
// A file from before the run is replaced; a WAV this run put in place never
// is. Before a WAV is begun, the file its name leads to (if any) is compared
// by identity (platform/new_file.h) with the WAVs this run finished: on a file
// system that ignores case, "inter01_01.WAV" leads to "INTER01_01.WAV", and
// two entries of one image may share a name. Such a WAV fails and the earlier
// one stays.
//
// One WAV is written at a time: begin, put the sample bytes in pieces, then
// finish or abandon.
#pragma once

#include <cstdint>

// Starts the WAV name for count bytes of sample data at rate, bits per
// sample and channels, rounded down to whole samples: creates its new file
// and fills the header (fileio/wav_header.h), which goes out with the first
// piece (or with wav_finish when no piece comes). Returns 0; -501 when bits
// is not 8 or 16, name is null, or count, rate or channels is 0 (nothing
// created); -602 when no new file can be created, or the name leads to a WAV
// this run finished (nothing left behind, that WAV kept, one English line on
// standard error saying so).
int32_t wav_begin(const char* name, uint32_t count, int32_t rate, uint16_t bits, uint16_t channels);

// Appends n little-endian sample bytes. Returns 0; -602 when they cannot be
// written (the WAV is then given up, its temporary removed).
int32_t wav_put(const uint8_t* data, uint32_t n);

// Ends the WAV: checks that the whole data length came, closes the temporary
// and renames it onto the final name, then prints "done > name". Returns 0;
// -602 when any of that fails (the temporary is removed, a file of the final
// name is left as it was, nothing is printed).
int32_t wav_finish();

// Gives up the WAV being written: its temporary is removed, nothing printed.
void wav_abandon();

// Begins a new run: the WAVs finished so far may be replaced from now on,
// as files from before the run are. A front end that makes several passes in
// one process begins each with it.
void wav_new_run();
