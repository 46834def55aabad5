// Shared helpers of the tests: temporary folders, running the built program,
// and the console texts it must print.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/snd_writer.h"

// n samples of a seeded pattern that reaches every byte value, so that a
// byte swapped wrongly or dropped shows in the WAV.
std::vector<int16_t> tone(size_t n, int seed);

// A fresh folder that is removed with everything in it at the end of scope.
struct temp_dir {
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

struct run_result {
  std::string out;  // standard output, byte for byte
  int status;       // exit status as the host reports it (-1 arrives as 255)
  std::string err;  // standard error (on Windows with "\r\n" folded as standard output's)
};

struct run_options {
  std::string reply;                       // all of standard input
  std::map<std::string, std::string> env;  // set for the run
  std::string cwd;                         // where the WAV files go
  long file_size_limit = 0;                // bytes; 0 for none
};

// Runs the built velmora-voice. On POSIX hosts the environment is the test's
// own, less any drive mapping and any locale, with HOME and WINEPREFIX pointed
// at an empty folder so that only the mappings in options.env apply, and
// LC_ALL=C unless options.env sets LANG or an LC_ variable. On Windows the
// output's "\r\n" line ends are checked and folded to "\n" (a bare "\n"
// shows as "<LF>"), and the exit status is taken modulo 256, as POSIX hosts
// report it.
run_result run_program(const run_options& options);

// Options that run the program on the folder disc as drive D, into out, with
// the library shim preloaded (POSIX): a shim comes before a sanitizer's
// runtime in the load order, which is harmless here and told to it.
run_options with_shim(const std::string& disc, const std::string& out, const char* shim);

// The program's Shift-JIS bytes for a text given in UTF-8.
std::string sjis(const std::string& utf8);

// Everything up to and including the "\n" after the reply.
std::string dialogue_head();

// The letter of the test drive: D, mapped by VELMORA_DRIVE_D on POSIX hosts;
// on Windows the drive that VV_TEST_DRIVE names (W: under cmake/wine-run.sh).
char test_drive_letter();

// Runs the program with the fixture folder disc_dir as the test drive's root,
// the reply on standard input (the drive letter and Enter when none is given).
run_result run_on_drive(const std::string& disc_dir, const std::string& out_dir,
                        const std::string& reply);
run_result run_on_drive(const std::string& disc_dir, const std::string& out_dir);

// The path the program names a file of the test drive's root by.
std::string path_on_drive(const std::string& disc_dir, const std::string& name);

// Names of the files in a folder, sorted.
std::string list_dir(const std::string& dir);

// An ISO 9660 image of the files of folder dir (no subfolders), with or
// without Joliet names: made by genisoimage on POSIX hosts, by our own writer
// (tools/iso_writer.h) on Windows, where the tests cannot start it. True when
// made.
bool make_iso(const std::string& dir, const std::string& iso, bool joliet);

// Runs the program with the test drive's letter mapped by
// VELMORA_DRIVE_<LETTER> onto path (a disc image or a folder), the letter and
// Enter as the reply.
run_result run_on_image(const std::string& path, const std::string& out_dir);

// The path the program names a file of a mapped image or folder by.
std::string path_in_image(const std::string& path, const std::string& name);

// Makes link a symbolic link to target; false where the host cannot.
bool make_symlink(const std::string& target, const std::string& link);

// Whether a read-only file is refused to this process when it writes (POSIX:
// not for root; Windows: the read-only attribute always counts).
bool read_only_is_enforced();
