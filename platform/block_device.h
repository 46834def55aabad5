// A device named by the user's own drive mapping: a block device (an optical
// drive such as /dev/sr0, a loop device, a USB stick) is read as the disc it
// holds, its 2048-byte sectors as an image file of the device's size; any
// other special file is refused with its reason.
//
// A device is opened read-only and without waiting for a medium, never
// written, never locked against other readers. Only the mapping leads here:
// the files that a cue sheet or a rip tool's descriptor names are opened as
// regular files alone (platform/image_file.h).
#pragma once

#include <cstdint>
#include <string>

struct img_file;

// Why a mapping did not open as a device (disc/disc_refusal.h has the
// reasons a front end shows).
enum : int {
  k_blk_opened = 0,      // a block device, open
  k_blk_not_device = 1,  // a regular file, a folder or nothing: no business of this file
  k_blk_no_disc = 2,     // also a device of 0 bytes (a blank disc, a loop device without a file)
  k_blk_tray_open = 3,
  k_blk_not_ready = 4,
  k_blk_audio_cd = 5,     // a disc without a data track
  k_blk_permission = 6,   // this user may not open it
  k_blk_open_failed = 7,  // another error, in error
  k_blk_char_device = 8,
  k_blk_fifo = 9,
  k_blk_socket = 10,
  k_blk_unsupported = 11,  // a block device on a host that reads none
};

struct blk_refusal {
  int why = k_blk_not_device;
  int error = 0;  // the host's error number, for k_blk_open_failed
};

// Opens the block device that path names (following symbolic links). On
// k_blk_opened, *out holds it, and *session_lba is the first sector of the
// disc's last session where the drive reports one (a multi-session CD-ROM
// XA disc), else 0: the file system is then the one whose volume
// descriptors start at that session's sector 16. Nothing is open otherwise.
blk_refusal blk_open(const char* path, img_file** out, uint64_t* session_lba);

// The group whose members may read the device at path, for a refusal for lack
// of permission to name: its own group where that group may read it and is
// not root's, else "" (no group would help: root's is never named).
std::string blk_reading_group(const char* path);
