// Files created new and moved into place: the host half of committing an
// output file whole.
//
// A file is written as a new file of its own: one without a name where the
// host has them, given its final name once whole when that name is free;
// otherwise one under a temporary name created exclusively (an existing entry
// of that name, a link included, is never opened, followed or reused), then
// put in place of the final name at once, which replaces a file or a link of
// that name and never writes through it. While a temporary is armed, an
// interruption (SIGINT, SIGQUIT, SIGTERM, SIGHUP, and SIGXFSZ of a file-size
// limit on POSIX; the console's Ctrl-C, Break and close events on Windows)
// removes it before the process ends as the interruption would have ended it.
// On Windows a file of new_file_create is also marked for deletion as soon as
// it is created, so that the system removes it when the process ends, however
// it ends, until new_file_close takes the mark back just before the rename.
// A hard kill in the two moments the mark does not cover (between the create
// and the mark: an empty file; between taking it back and the rename: a whole
// one) leaves the temporary, and the next run's new_file_sweep in that folder
// removes it before it writes.
#pragma once

#include <cstddef>
#include <cstdint>

// An open new file; -1 is none.
using new_file = intptr_t;

// Creates a new file in folder (empty: the current one) that has no name yet,
// where the host has such files (Linux: O_TMPFILE): if the process dies,
// nothing is left of it. Permissions as for new_file_create. -1 where the
// host cannot; the caller then creates a named one.
new_file new_file_create_unnamed(const char* folder);

// Gives an unnamed file the name path; never replaces an entry of that name.
// Returns 0, or -1 (*exists tells whether the name was taken).
int new_file_link(new_file f, const char* path, bool* exists);

// Creates path as a new, empty file for writing, with the permissions a newly
// created file gets (on POSIX 0666 less the umask). Returns the file, or -1;
// *exists tells whether the name was taken.
new_file new_file_create(const char* path, bool* exists);

// Writes head_len bytes of head, then body_len bytes of body, all of them.
// Returns 0, or -1 when not every byte was written.
int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len);

// Closes the file (on Windows, one of new_file_create then stays when the
// process ends); 0, or -1 when the close reported a failure.
int new_file_close(new_file f);

// Which file a name leads to, or an open file is: the volume (POSIX: the
// device; Windows: the volume's serial number) and the file's number on it
// (the inode; the file index). Every name of one file gives the same identity,
// whatever case it is written in on a file system that ignores case, and a
// rename keeps it. known is false where the host cannot tell, and for a link
// or junction, which is no file this program writes.
struct new_file_id {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;
};

// What path names now: 0 nothing; 1 a file open to writing or a link (may be
// replaced); -1 anything else (a read-only file, a folder: refused). With id
// not null, a result of 1 also tells which file is there.
int new_file_replaceable(const char* path, new_file_id* id);

// Puts the file named from in place of what to names, at once; a link under
// to is replaced, never followed. Returns 0, or -1 with both names as they
// were. (The file that was under to may be left under from on a hard kill.)
int new_file_replace(const char* from, const char* to);

void new_file_remove(const char* path);

// Which file f, open from new_file_create or new_file_create_unnamed, is
// (see new_file_id). Returns 0, or -1 when the host cannot tell.
int new_file_identity(new_file f, new_file_id* out);

// Arms the removal of path on interruption (path is copied; at most
// new_file_path_cap bytes with its terminator); disarm once it is renamed or
// removed. One path at a time. Arm before the file is made: on POSIX the
// removal takes effect only once new_file_create or new_file_link has made
// path, so an entry of that name that is not this process's own is never
// removed, and none of its own is left unarmed.
inline constexpr size_t new_file_path_cap = 4096 + 128;
void new_file_arm(const char* path);
void new_file_disarm();

// Copies every byte written so far to the unnamed file from into to (a file
// from new_file_create): where an unnamed file cannot be linked (a file
// system that refuses it), its bytes still reach a named file. Returns 0, or
// -1. Hosts without unnamed files never get here.
int new_file_copy(new_file from, new_file to);

// POSIX hosts: removes the armed file now, from the handler of a signal that
// ends the process and is not one of the interruptions above (a SIGBUS that
// is no read of a mapped file). Async-signal-safe; the arm stays.
void new_file_remove_armed();

// Where the last component of path begins: the offset after its last
// separator, 0 when it has none.
size_t new_file_leaf_at(const char* path);

// Removes from folder (empty: the current one) the temporaries a process
// that no longer runs left behind: entries named ".<anything>.<pid>-<n>.tmp"
// (digits for pid and n), the pattern of the WAVs' temporaries, that are
// plain files, whose process pid has ended, and that nothing holds open. A
// live process's own, this process's, a folder, a link and any other name
// are left alone. Windows only: on POSIX hosts a temporary is armed from the
// moment it has a name, and where unnamed files exist it has none until it
// is whole, so nothing here is swept.
void new_file_sweep(const char* folder);

// This process's number, for names that no other running process makes.
unsigned long new_file_process_id();
