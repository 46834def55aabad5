// Files created new and moved into place: the host half of committing an
// output file whole.
//
// A file is written under a temporary name created exclusively (an existing
// entry of that name, a link included, is never opened, followed or reused),
// then renamed onto its final name, which replaces a file or a link of that
// name and never writes through it. While a temporary is armed, an
// interruption (SIGINT, SIGTERM, SIGHUP on POSIX; the console's Ctrl-C, Break
// and close events on Windows) removes it before the process ends as the
// interruption would have ended it.
#pragma once

#include <cstddef>
#include <cstdint>

// An open new file; -1 is none.
using new_file = intptr_t;

// Creates path as a new, empty file for writing, with the permissions a newly
// created file gets (on POSIX 0666 less the umask). Returns the file, or -1;
// *exists tells whether the name was taken.
new_file new_file_create(const char* path, bool* exists);

// Writes head_len bytes of head, then body_len bytes of body, all of them.
// Returns 0, or -1 when not every byte was written.
int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len);

// Closes the file; 0, or -1 when the close reported a failure.
int new_file_close(new_file f);

// Whether a file may be put in place under path: no entry, a link, or a file
// that is open to writing (a read-only file or a directory is refused).
bool new_file_may_replace(const char* path);

// Renames from onto to, replacing what to names. 0 or -1.
int new_file_rename(const char* from, const char* to);

void new_file_remove(const char* path);

// Arms the removal of path on interruption (path is copied; at most
// new_file_path_cap bytes with its terminator); disarm once it is renamed or
// removed. One path at a time.
inline constexpr size_t new_file_path_cap = 4096 + 128;
void new_file_arm(const char* path);
void new_file_disarm();

// Where the last component of path begins: the offset after its last
// separator, 0 when it has none.
size_t new_file_leaf_at(const char* path);

// This process's number, for names that no other running process makes.
unsigned long new_file_process_id();
