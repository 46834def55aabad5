/*
 * Turns a refusal value into one line of console text. disc_refusal_line writes the start, which
 * is the program's name and the mapping, and appends the clause that reason picks by the refusal's
 * number; reason in turn takes the wording of the kind from kind_words. Two refusals, a folder
 * without a .SND file and an unmapped drive, have whole lines of their own and return before
 * reason is called. No state is kept between calls, and the refusal itself is not changed.
 */
#include "disc/disc_refusal.h"

#include "platform/shown_name.h"

namespace {

// The kind as the line names it, with its article.
const char* kind_words(int kind) {
  switch (kind) {
    case k_kind_iso:
      return "an ISO image";
    case k_kind_raw:
      return "a raw image";
    case k_kind_cue:
      return "a cue sheet";
    case k_kind_clone_cd:
      return "a CloneCD image";
    case k_kind_alcohol:
      return "an Alcohol image";
    case k_kind_nero:
      return "a Nero image";
    case k_kind_chd:
      return "a CHD image";
    case k_kind_folder:
      return "a folder";
    case k_kind_device:
      return "a device";
    case k_kind_char_device:
      return "a character device";
    case k_kind_fifo:
      return "a FIFO";
    case k_kind_socket:
      return "a socket";
    // Takes k_kind_none and any number without a case, so the caller's sentence still has a noun.
    default:
      return "a disc image";
  }
}

// Gives the clause that follows the path and a comma, so each text starts with a noun phrase or
// with "which" and has neither full stop nor line end; the caller adds the line end. Some cases
// ignore the kind because their text names it already.
std::string reason(const disc_refusal& r) {
  const std::string kind = kind_words(r.kind);
  switch (r.why) {
    case k_refused_unreadable:
      return "which cannot be opened for reading as a file";
    case k_refused_data_missing:
      // The name comes from the descriptor's bytes (UTF-8): its control
      // bytes, C1 ones too, must not reach a terminal as they are.
      return kind + " whose data file " + shown_in_line(r.file.c_str()) + " is not in " +
             shown_in_line(r.folder.c_str());
    case k_refused_data_not_file:
      return kind + " whose data file " + shown_in_line(r.file.c_str()) + " in " +
             shown_in_line(r.folder.c_str()) + " is no regular file";
    case k_refused_mode:
      // A CHD keeps no sessions, and its track types are text of its own
      // metadata: their control bytes are shown escaped.
      if (r.kind == k_kind_chd)
        return kind + " whose data track (track " + std::to_string(r.track) + ", type " +
               shown_name(r.mode.c_str(), true) + ") is in a mode that is not read";
      return kind + " whose last session's first data track (track " + std::to_string(r.track) +
             ", mode " + shown_in_line(r.mode.c_str()) + ") is in a mode that is not read";
    case k_refused_sheet_line:
      return "a cue sheet whose line " + std::to_string(r.line) + " is malformed";
    case k_refused_damaged:
      // A Nero refusal returns before file is looked at. For the other kinds an empty file means
      // that the path at the head of the line is itself the descriptor, so it is not named twice.
      if (r.kind == k_kind_nero) return kind + " whose list of tracks is damaged";
      return r.file.empty()
                 ? kind + " whose descriptor is damaged"
                 : kind + " whose descriptor " + shown_in_line(r.file.c_str()) + " is damaged";
    case k_refused_no_data_track:
      return kind + " without a data track";
    case k_refused_no_volume:
      return kind + " whose data track holds no readable ISO 9660 file system";
    case k_refused_chd:
      return "a CHD image, which is not read";
    case k_refused_chd_parent:
      return "a CHD made against a parent image, which is not read: run chdman copy to make it "
             "whole";
    // The line field carries the CHD's version here, not a line of a sheet: 4 gives "of version
    // 4".
    case k_refused_chd_version:
      return "a CHD image of version " + std::to_string(r.line) +
             ", which is not read: run chdman copy to bring it to version 5";
    case k_refused_chd_hard_disk:
      return "a CHD image of a hard disk, not of a CD or DVD";
    case k_refused_chd_laserdisc:
      return "a CHD image of a laserdisc, not of a CD or DVD";
    case k_refused_chd_gdrom:
      return "a CHD image of a GD-ROM, which is not read";
    case k_refused_chd_codec:
      return "a CHD image compressed with the codec " + r.mode + ", which is not read";
    case k_refused_chd_damaged:
      return "a CHD image whose header, hunk map or metadata is damaged";
    case k_refused_chd_short:
      return "a CHD image that is cut short (it ends before its hunk map or metadata)";
    case k_refused_chd_unbuilt:
      return "a CHD image, which this build does not read (it was made without the codec "
             "libraries)";
    case k_refused_not_found:
      return "which does not exist";
    case k_refused_no_disc:
      return "a drive with no disc in it";
    case k_refused_audio_cd:
      return "a drive that holds an audio CD";
    case k_refused_not_ready:
      return "a drive that is not ready";
    // folder holds a group's name here, not a path. With "cdrom" the clause ends in "(members of
    // the group cdrom usually may)"; when it is empty the hint is left out.
    case k_refused_permission:
      return "which this user may not read" +
             (r.folder.empty()
                  ? std::string()
                  : " (members of the group " + shown_in_line(r.folder.c_str()) + " usually may)");
    // The kinds with advice of their own are tested first. What falls through to the last return,
    // such as a FIFO, gives "a FIFO, which is not read" and the list of what is.
    case k_refused_device_kind:
      if (r.kind == k_kind_device)
        return "a device, which this build does not read: mount the disc and map its folder";
      if (r.kind == k_kind_char_device)
        return kind +
               ", which is not read: a drive is read through its block device (such as "
               "/dev/sr0)";
      if (r.kind == k_kind_none)
        return "a device or pipe that is not read (only files, folders and block devices are)";
      return kind + ", which is not read (only files, folders and block devices are)";
    case k_refused_device_error:
      return "a device that cannot be opened (" + r.error + ")";
    // Shared by folders and images: a kind other than folder or none means that a root directory
    // broke off, as in "an ISO image whose root directory cannot be read to its end".
    case k_refused_unlisted:
      if (r.kind != k_kind_folder && r.kind != k_kind_none)
        return kind + " whose root directory cannot be read to its end";
      return "a folder that cannot be listed";
    // k_refused_not_image has no case and lands here, as does any number added without a text.
    default:
      return "which cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, CloneCD, "
             "Alcohol, Nero or CHD)";
  }
}

}  // namespace

std::string disc_refusal_line(const disc_refusal& r) {
  if (r.why == k_refused_none) return "";
  const std::string me = "velmora-voice: ";
  // Tested before the mapping is worded, because this line names the folder searched and uses
  // neither drive nor path.
  if (r.why == k_refused_no_snd)
    return me + "no .SND file in " + shown_in_line(r.folder.c_str()) + "\n";
  // drive is an int that holds a character code, so the cast makes 68 the letter D instead of a
  // number.
  const std::string var = std::string("VELMORA_DRIVE_") + static_cast<char>(r.drive);
  if (r.why == k_refused_unmapped)
    return me + "drive " + static_cast<char>(r.drive) + " is not mapped; set " + var +
           " to the disc's folder or image\n";
  // Every name and path in the line comes from outside: from the
  // environment, a descriptor or a file system.
  const std::string path = shown_in_line(r.path.c_str());
  // With no letter (drive 0) the line starts with the path alone, since there is no variable to
  // name.
  const std::string head = r.drive != 0 ? me + var + " is " + path : me + path;
  return head + ", " + reason(r) + "\n";
}
