// Block devices on Linux: open(2) without waiting for a medium, the CD-ROM
// driver's status and session requests where the device answers them, the
// size from BLKGETSIZE64, then reads by pread(2) as for an image file.
#include <fcntl.h>
#include <grp.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/block_device.h"
#include "platform/image_file_posix.h"

namespace {

blk_refusal refused(int why, int error = 0) {
  blk_refusal r;
  r.why = why;
  r.error = error;
  return r;
}

// What the drive says of its tray and its disc: k_blk_opened when it has a
// data disc in, or when it is no CD-ROM drive and cannot say (a loop device,
// a USB stick answer neither request).
int drive_state(int fd) {
  int drive = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  if (drive == CDS_NO_DISC) return k_blk_no_disc;
  if (drive == CDS_TRAY_OPEN) return k_blk_tray_open;
  if (drive == CDS_DRIVE_NOT_READY) return k_blk_not_ready;
  int disc = ioctl(fd, CDROM_DISC_STATUS);
  if (disc == CDS_NO_DISC) return k_blk_no_disc;
  if (disc == CDS_TRAY_OPEN) return k_blk_tray_open;
  if (disc == CDS_DRIVE_NOT_READY) return k_blk_not_ready;
  // A mixed disc has its data track first, as the kernel reads it.
  if (disc == CDS_AUDIO) return k_blk_audio_cd;
  return k_blk_opened;
}

// The first sector of the last session, as the kernel's ISO 9660 driver
// takes it: only from a drive that reports an XA disc; 0 elsewhere.
uint64_t last_session(int fd) {
  cdrom_multisession ms;
  std::memset(&ms, 0, sizeof ms);
  ms.addr_format = CDROM_LBA;
  if (ioctl(fd, CDROMMULTISESSION, &ms) != 0 || ms.xa_flag == 0 || ms.addr_format != CDROM_LBA ||
      ms.addr.lba <= 0)
    return 0;
  return static_cast<uint64_t>(ms.addr.lba);
}

}  // namespace

blk_refusal blk_open(const char* path, img_file** out, uint64_t* session_lba) {
  *out = nullptr;
  *session_lba = 0;
  struct stat st;
  if (stat(path, &st) != 0) return refused(k_blk_not_device);
  if (S_ISCHR(st.st_mode)) return refused(k_blk_char_device);
  if (S_ISFIFO(st.st_mode)) return refused(k_blk_fifo);
  if (S_ISSOCK(st.st_mode)) return refused(k_blk_socket);
  if (!S_ISBLK(st.st_mode)) return refused(k_blk_not_device);

  // O_NONBLOCK: a CD-ROM drive then opens without a disc, and without closing
  // its tray, so that its status can be asked; reads are unaffected.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOMEDIUM) return refused(k_blk_no_disc);
    if (errno == EACCES || errno == EPERM) return refused(k_blk_permission, errno);
    return refused(k_blk_open_failed, errno);
  }
  // What opened must be the device looked at, not something put in its place.
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISBLK(now.st_mode) || now.st_rdev != st.st_rdev) {
    close(fd);
    return refused(k_blk_open_failed, ENODEV);
  }
  int state = drive_state(fd);
  uint64_t size = 0;
  if (state == k_blk_opened && ioctl(fd, BLKGETSIZE64, &size) != 0) {
    int e = errno;
    close(fd);
    return refused(k_blk_open_failed, e);
  }
  // A blank disc, or a loop device without a file: nothing to read.
  if (state == k_blk_opened && size == 0) state = k_blk_no_disc;
  if (state != k_blk_opened) {
    close(fd);
    return refused(state);
  }
  img_file* f = new (std::nothrow) img_file{fd, size};
  if (f == nullptr) {
    close(fd);
    return refused(k_blk_open_failed, ENOMEM);
  }
  *session_lba = last_session(fd);
  *out = f;
  return refused(k_blk_opened);
}

std::string blk_reading_group(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0 && st.st_gid != 0 && (st.st_mode & S_IRGRP) != 0) {
    if (const group* g = getgrgid(st.st_gid)) return g->gr_name;
  }
  // Root's group, or a group that may not read it: joining none would help.
  return "";
}
