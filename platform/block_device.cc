// The words for a refused device, the same on every host.
#include <cstring>
#include <string>

#include "platform/block_device.h"

// Every reason is a fragment without capital or full stop, for a longer sentence to take in; path
// matters to a permission refusal alone, r.error to a failed open alone.
std::string blk_reason(const blk_refusal& r, const char* path) {
  switch (r.why) {
    case k_blk_no_disc:
      return "which holds no disc";
    case k_blk_tray_open:
      return "which holds no disc: its tray is open";
    case k_blk_not_ready:
      return "which is not ready";
    case k_blk_audio_cd:
      return "which holds an audio CD";
    case k_blk_permission:
      // The group is looked up from path now, not carried in r: on Linux, a device that group
      // "disk" may read gives "disk", one owned by group root gives "cdrom".
      return "which this user may not read (permission denied); members of the group " +
             blk_reading_group(path) + " may: add the user to it, then log in again";
    case k_blk_open_failed:
      return std::string("which cannot be opened (") + std::strerror(r.error) + ")";
    case k_blk_char_device:
      return "a character device, not a disc: a drive is read through its block device (such as "
             "/dev/sr0)";
    case k_blk_fifo:
      return "a FIFO, not a disc or a disc image";
    case k_blk_socket:
      return "a socket, not a disc or a disc image";
    case k_blk_unsupported:
      return "a device, which this build cannot read as a disc: mount the disc and map its folder";
    case k_blk_no_file_system:
      return "a device whose data track holds no readable ISO 9660 file system";
  }
  // An opened device and k_blk_not_device land here with no refusal to explain.
  return "";
}
