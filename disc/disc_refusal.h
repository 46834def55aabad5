// Why a drive could not be searched: a value the reader gives back, so that
// the console can print one English line on standard error and the page can
// show its own text in its own language.
//
// The numbers of why and kind are stable: a front end maps them to its texts,
// so a number, once given, keeps its meaning and is never reused.
//
//   why                         fields that say more
//   0  k_refused_none           -
//   1  k_refused_not_image      path: no kind of image recognised in the file
//   2  k_refused_unreadable     path: no regular file that can be opened for reading
//   3  k_refused_data_missing   kind, file (the name as the descriptor gives it, UTF-8),
//                               folder (where it was looked for)
//   4  k_refused_mode           kind, track, mode: the last session's first data track is
//                               in a mode whose sectors are not read (a CHD, which keeps no
//                               sessions: its last data track, mode its metadata's type)
//   5  k_refused_sheet_line     line (from 1): a malformed line of a cue sheet
//   6  k_refused_damaged        kind, file (the descriptor, when it is not path itself):
//                               a descriptor whose structure cannot be read
//   7  k_refused_no_data_track  kind: tracks described, none of them data
//   8  k_refused_no_volume      kind: the data track holds no readable ISO 9660 volume
//   9  k_refused_chd            no longer given (a CHD image, before CHD images were read)
//   10 k_refused_no_snd         folder: a folder that holds no .SND file at its root
//   11 k_refused_not_found      path: the mapping names nothing that exists
//   12 k_refused_unmapped       drive: the letter maps to nothing at all
//   13 k_refused_no_disc        path: a drive with no disc in it
//   14 k_refused_audio_cd       path: a drive whose disc holds no data track
//   15 k_refused_not_ready      path: a drive that does not answer yet
//   16 k_refused_permission     path, folder (the device's group that may read it, or ""):
//                               a device this user may not read
//   17 k_refused_device_kind    path, kind: a character device, FIFO or socket, which is not
//                               read, or a block device on a host that reads none
//   18 k_refused_device_error   path, error: a block device that cannot be opened
//   19                          reserved for drives read as devices
//   20 k_refused_unlisted      folder: a folder whose listing failed before a .SND file
//                               came (no right to list it, a read error); with the kind
//                               of an image or a device, path: its root directory broke
//                               off before one came
//   21 k_refused_data_not_file  kind, file, folder: as 3, but what is there under that name is
//                               no regular file (a folder, a device, a FIFO)
//   22 k_refused_chd_parent     a CHD image made against a parent image, which it needs
//   23 k_refused_chd_version    line (the version, 3 or 4): a CHD image of an older version
//   24 k_refused_chd_hard_disk  a CHD image of a hard disk
//   25 k_refused_chd_laserdisc  a CHD image of a laserdisc
//   26 k_refused_chd_gdrom      a CHD image of a GD-ROM
//   27 k_refused_chd_codec      mode (the codec's tag, its bytes shown as in a name): a CHD
//                               image with hunks of a codec that is not read
//   28 k_refused_chd_damaged    a CHD image whose header, hunk map or metadata is damaged
//   29 k_refused_chd_short      a CHD image that ends before its map or metadata does
//   30 k_refused_chd_unbuilt    a CHD image, in a build made without the codec libraries
//
//   For a CHD image, k_refused_mode, k_refused_no_data_track and
//   k_refused_no_volume are given as for the other kinds, with k_kind_chd.
//
//   kind: 0 k_kind_none, 1 k_kind_iso (2048-byte sectors), 2 k_kind_raw (raw
//   sectors), 3 k_kind_cue (cue sheet), 4 k_kind_clone_cd, 5 k_kind_alcohol,
//   6 k_kind_nero, 7 k_kind_chd, 8 k_kind_folder, 9 k_kind_device (a block
//   device), 10 k_kind_char_device, 11 k_kind_fifo, 12 k_kind_socket.
#pragma once

#include <string>

inline constexpr int k_refused_none = 0;
inline constexpr int k_refused_not_image = 1;
inline constexpr int k_refused_unreadable = 2;
inline constexpr int k_refused_data_missing = 3;
inline constexpr int k_refused_mode = 4;
inline constexpr int k_refused_sheet_line = 5;
inline constexpr int k_refused_damaged = 6;
inline constexpr int k_refused_no_data_track = 7;
inline constexpr int k_refused_no_volume = 8;
inline constexpr int k_refused_chd = 9;
inline constexpr int k_refused_no_snd = 10;
inline constexpr int k_refused_not_found = 11;
inline constexpr int k_refused_unmapped = 12;
inline constexpr int k_refused_no_disc = 13;
inline constexpr int k_refused_audio_cd = 14;
inline constexpr int k_refused_not_ready = 15;
inline constexpr int k_refused_permission = 16;
inline constexpr int k_refused_device_kind = 17;
inline constexpr int k_refused_device_error = 18;
inline constexpr int k_refused_unlisted = 20;
inline constexpr int k_refused_data_not_file = 21;
inline constexpr int k_refused_chd_parent = 22;
inline constexpr int k_refused_chd_version = 23;
inline constexpr int k_refused_chd_hard_disk = 24;
inline constexpr int k_refused_chd_laserdisc = 25;
inline constexpr int k_refused_chd_gdrom = 26;
inline constexpr int k_refused_chd_codec = 27;
inline constexpr int k_refused_chd_damaged = 28;
inline constexpr int k_refused_chd_short = 29;
inline constexpr int k_refused_chd_unbuilt = 30;

inline constexpr int k_kind_none = 0;
inline constexpr int k_kind_iso = 1;
inline constexpr int k_kind_raw = 2;
inline constexpr int k_kind_cue = 3;
inline constexpr int k_kind_clone_cd = 4;
inline constexpr int k_kind_alcohol = 5;
inline constexpr int k_kind_nero = 6;
inline constexpr int k_kind_chd = 7;
inline constexpr int k_kind_folder = 8;
inline constexpr int k_kind_device = 9;
inline constexpr int k_kind_char_device = 10;
inline constexpr int k_kind_fifo = 11;
inline constexpr int k_kind_socket = 12;

struct disc_refusal {
  int why = k_refused_none;
  int kind = k_kind_none;
  int drive = 0;       // the letter typed ('D'), 0 when none
  std::string path;    // what the letter is mapped to: the image, sheet, descriptor or folder
  std::string file;    // the data file or descriptor the reason names
  std::string folder;  // where a data file was looked for, or the folder searched
  int line = 0;        // a sheet's line, from 1
  int track = 0;       // a track's number on the disc
  std::string mode;    // a track's mode as its descriptor writes it ("MODE2/2324", "3")
  std::string error;   // the host's words for an error ("No such device or address")
};

// The one English line, with its line end, that says why: the program's name,
// the mapping and the reason ("velmora-voice: VELMORA_DRIVE_D is
// /r/disc.cue, a cue sheet whose data file disc.bin is not in /r/\n"). ""
// for k_refused_none. Every name and path in it has its control bytes shown
// as "\xHH" (shown_in_line, platform/shown_name.h), in a pipe too.
std::string disc_refusal_line(const disc_refusal& r);
