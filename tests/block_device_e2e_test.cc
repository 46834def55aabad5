// Whole runs on a letter mapped to a block device: read-only loop devices
// made by the test over images of our own making, and, through a preloaded
// shim, the answers of an optical drive and the read errors of a scratched
// disc put on them. Loop devices need root; without them the tests say why
// they are skipped, and where VV_LOOP_DEVICES=required (CI) they fail.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/test_support.h"
#include "tools/iso_writer.h"
#include "tools/rip_writers.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";
const std::string k_missing = E + sjis("ファイルが存在しません。\n");
const std::string k_read_failed = E + sjis("ファイルの読み込みに失敗しました。") + "in fread_chk\n";

std::string note(const std::string& device, const std::string& reason) {
  return "velmora-voice: VELMORA_DRIVE_D is " + device + ", " + reason + "\n";
}

// Runs argv; its exit status, with standard output and error in *out.
int run_command(std::vector<std::string> argv, std::string* out) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    dup2(p[1], 2);
    close(p[0]);
    close(p[1]);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(p[1]);
  char buf[512];
  ssize_t n;
  out->clear();
  while ((n = read(p[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  close(p[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A read-only loop device over a file, detached at the end of scope; path is
// "" and why_not says why where none could be made.
struct loop_device {
  explicit loop_device(const std::string& file) {
    if (geteuid() != 0) {
      why_not = "loop devices are set up by root only, and these tests run as uid " +
                std::to_string(geteuid());
      return;
    }
    if (!fs::exists("/dev/loop-control")) {
      why_not = "this host has no loop devices (/dev/loop-control is missing)";
      return;
    }
    std::string said;
    int st = run_command({"losetup", "-r", "-f", "--show", file}, &said);
    // The device's name is the line that starts with it; a warning may come
    // before it (a file whose end fills no 512-byte sector).
    size_t at = said.rfind("/dev/");
    if (st == 127) {
      why_not = "losetup is not installed (Debian: mount)";
    } else if (st != 0 || at == std::string::npos || (at != 0 && said[at - 1] != '\n')) {
      why_not = "losetup -r -f could not set up a loop device: " + said;
    } else {
      path = said.substr(at, said.find('\n', at) - at);
    }
  }
  ~loop_device() {
    std::string said;
    if (!path.empty()) run_command({"losetup", "-d", path}, &said);
  }
  loop_device(const loop_device&) = delete;
  loop_device& operator=(const loop_device&) = delete;
  std::string path;
  std::string why_not;
};

bool loop_devices_required() {
  const char* v = std::getenv("VV_LOOP_DEVICES");
  return v != nullptr && std::strcmp(v, "required") == 0;
}

#define NEED_LOOP(dev)                                                                      \
  do {                                                                                      \
    if ((dev).path.empty()) {                                                               \
      if (loop_devices_required()) FAIL() << "VV_LOOP_DEVICES=required: " << (dev).why_not; \
      GTEST_SKIP() << (dev).why_not;                                                        \
    }                                                                                       \
  } while (0)

// The sample disc: its folder, its files in the order our image holds them,
// that image, and what a run on the folder gives for each voice file.
struct sample_disc {
  sample_disc() {
    std::string said;
    EXPECT_EQ(run_command({VV_SAMPLE_DISC, folder}, &said), 0) << said;
    for (const char* n : {"INTER01.SND", "INTER02.SND", "INTER03.SND", "LAST.SND", "TITLE.SND"}) {
      iso_file f;
      f.name = n;
      f.data = read_bytes(folder + "/" + n);
      files.push_back(f);
    }
    iso = iso_image(files, true);
    // Each voice file alone on a folder: its result block.
    for (const iso_file& f : files) {
      temp_dir one, out;
      write_bytes(one.file(f.name), f.data);
      run_result r = run_on_drive(one.path, out.path);
      block[f.name] = r.out.substr(std::min(r.out.size(), dialogue_head().size()));
    }
    run_on_drive(folder, wavs.path);
  }
  // The result blocks of a run on the image, in its order, with the files
  // named in failed reading as a failed read.
  std::string expected(const std::vector<std::string>& failed) const {
    std::string want = dialogue_head();
    for (const iso_file& f : files) {
      bool fails = std::find(failed.begin(), failed.end(), f.name) != failed.end();
      want += fails && !block.at(f.name).empty() ? k_read_failed + "Failure > " + f.name + "\n\n"
                                                 : block.at(f.name);
    }
    return want;
  }
  temp_dir t, wavs;
  std::string folder = t.file("disc");
  std::vector<iso_file> files;
  iso_layout iso;
  std::map<std::string, std::string> block;
};

// The WAV files in got are those of the folder run, less those of the files
// named, byte for byte.
void expect_wavs(const sample_disc& s, const std::string& got,
                 const std::vector<std::string>& failed) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.wavs.path)) {
    const std::string n = e.path().filename().string();
    bool lost = false;
    for (const std::string& f : failed) {
      lost = lost || n.rfind(f.substr(0, f.size() - 4) + "_", 0) == 0;
    }
    if (lost) continue;
    names.push_back(n);
    EXPECT_EQ(read_bytes(got + "/" + n), read_bytes(e.path().string())) << n;
  }
  std::sort(names.begin(), names.end());
  std::string want;
  for (const std::string& n : names) want += (want.empty() ? "" : " ") + n;
  EXPECT_EQ(list_dir(got), want);
}

run_options on_device(const std::string& device, const std::string& out) {
  return with_shim(device, out, VV_DRIVE_SHIM);
}

TEST(BlockDevice, TheSampleDiscOnAReadOnlyLoopDeviceReadsAsItsFolder) {
  sample_disc s;
  ASSERT_TRUE(make_iso(s.folder, s.t.file("sample.iso"), true));
  loop_device dev(s.t.file("sample.iso"));
  NEED_LOOP(dev);
  // The device itself, and a link to it as /dev/cdrom is to /dev/sr0.
  ASSERT_TRUE(make_symlink(dev.path, s.t.file("cdrom")));
  for (const std::string& mapped : {dev.path, s.t.file("cdrom")}) {
    SCOPED_TRACE(mapped);
    temp_dir out;
    run_result r = run_on_drive(mapped, out.path);
    EXPECT_EQ(r.out, s.expected({}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_wavs(s, out.path, {});
  }
}

TEST(BlockDevice, AnIsoCutShortFailsTheFilesPastTheCutAndReadsTheRest) {
  sample_disc s;
  // The cut falls three sectors into INTER02.SND.
  const size_t cut = (size_t{s.iso.data_lba[1]} + 3) * 2048;
  ASSERT_TRUE(
      write_bytes(s.t.file("cut.iso"), bytes(s.iso.image.begin(), s.iso.image.begin() + cut)));
  loop_device dev(s.t.file("cut.iso"));
  NEED_LOOP(dev);
  temp_dir out;
  run_result r = run_on_drive(dev.path, out.path);
  const std::vector<std::string> lost = {"INTER02.SND", "INTER03.SND", "LAST.SND"};
  EXPECT_EQ(r.out, s.expected(lost));
  EXPECT_EQ(r.status, 0);
  expect_wavs(s, out.path, lost);
}

// A disc whose root directory cannot be read past its first sector, which
// names no voice file: the run says why on standard error and ends as a
// listing that breaks off does.
TEST(BlockDevice, ARootCutBeforeItsFirstVoiceFileSaysWhy) {
  sample_disc s;
  std::vector<iso_file> files;
  iso_layout l;
  for (int n = 40; n < 80 && files.empty(); ++n) {
    std::vector<iso_file> all;
    for (int i = 0; i < n; ++i) {
      iso_file x;
      x.name = std::string("F") + static_cast<char>('A' + i / 26) +
               static_cast<char>('A' + i % 26) + ".TXT";
      x.data = bytes(1, 'x');
      all.push_back(x);
    }
    all.insert(all.end(), s.files.begin(), s.files.end());
    l = iso_image(all, false);
    if (l.record_at[static_cast<size_t>(n)] / 2048 == l.root_lba + 1u) files = all;
  }
  ASSERT_FALSE(files.empty());
  l.image.resize((size_t{l.root_lba} + 1) * 2048);
  ASSERT_TRUE(write_bytes(s.t.file("cut.iso"), l.image));
  loop_device dev(s.t.file("cut.iso"));
  NEED_LOOP(dev);
  temp_dir out;
  run_result r = run_on_drive(dev.path, out.path);
  EXPECT_EQ(r.out, dialogue_head() + E + sjis("ファイルの読み込みに失敗しました。") + "in " +
                       dev.path + "\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, note(dev.path, "a device whose root directory cannot be read to its end"));
  EXPECT_EQ(list_dir(out.path), "");
}

// A scratched disc: the read fails where the shim says, part-way through a
// file or at its first byte; that file fails, the run goes on.
TEST(BlockDevice, AReadErrorFailsThatFileAndTheRunGoesOn) {
  sample_disc s;
  ASSERT_TRUE(write_bytes(s.t.file("sample.iso"), s.iso.image));
  loop_device dev(s.t.file("sample.iso"));
  NEED_LOOP(dev);
  struct row {
    const char* what;
    uint64_t bad_byte;
    std::string fails;
  };
  const row rows[] = {
      {"part-way through INTER02.SND", (uint64_t{s.iso.data_lba[1]} + 5) * 2048 + 100,
       "INTER02.SND"},
      {"at the first byte of LAST.SND", uint64_t{s.iso.data_lba[3]} * 2048, "LAST.SND"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    temp_dir out;
    run_options o = on_device(dev.path, out.path);
    o.env["VV_SHIM_EIO_AT"] = std::to_string(w.bad_byte);
    run_result r = run_program(o);
    EXPECT_EQ(r.out, s.expected({w.fails}));
    EXPECT_EQ(r.status, 0);
    expect_wavs(s, out.path, {w.fails});
  }
}

// Two sessions on one device, as a drive gives them: a first volume, and the
// sample disc in the last session, its sectors counted from the disc's start.
// A loop device names no session: the volume at sector 16 is read; a drive
// that names the last session's start gets that session's files.
TEST(BlockDevice, AMultiSessionDiscIsReadFromTheSessionTheDriveNames) {
  sample_disc s;
  iso_file old_file = s.files[0];
  old_file.name = "INTER09.SND";
  const iso_layout first = iso_image({old_file}, false);
  const uint32_t start = rip_next_session(static_cast<uint32_t>(first.image.size() / 2048));
  const iso_layout last = iso_image(s.files, true, start);
  bytes disc = first.image;
  disc.resize(size_t{start} * 2048, 0);
  disc.insert(disc.end(), last.image.begin(), last.image.end());
  ASSERT_TRUE(write_bytes(s.t.file("two.iso"), disc));
  loop_device dev(s.t.file("two.iso"));
  NEED_LOOP(dev);

  temp_dir old_folder, old_out;
  ASSERT_TRUE(write_bytes(old_folder.file("INTER09.SND"), old_file.data));
  const run_result old_run = run_on_drive(old_folder.path, old_out.path);
  {
    SCOPED_TRACE("a loop device: no session named");
    temp_dir out;
    run_result r = run_on_drive(dev.path, out.path);
    EXPECT_EQ(r.out, old_run.out);
    EXPECT_EQ(list_dir(out.path), list_dir(old_out.path));
  }
  {
    // As the kernel's driver, which takes a session's start from XA discs
    // alone.
    SCOPED_TRACE("a drive that names the last session of a disc that is not XA");
    temp_dir out;
    run_options o = on_device(dev.path, out.path);
    o.env["VV_SHIM_SESSION_LBA"] = std::to_string(start);
    o.env["VV_SHIM_SESSION_XA"] = "0";
    run_result r = run_program(o);
    EXPECT_EQ(r.out, old_run.out);
    EXPECT_EQ(list_dir(out.path), list_dir(old_out.path));
  }
  {
    SCOPED_TRACE("a drive that names the last session");
    temp_dir out;
    run_options o = on_device(dev.path, out.path);
    o.env["VV_SHIM_SESSION_LBA"] = std::to_string(start);
    run_result r = run_program(o);
    EXPECT_EQ(r.out, s.expected({}));
    EXPECT_EQ(r.status, 0);
    expect_wavs(s, out.path, {});
  }
}

// The reason for lack of permission, naming the group when one is given.
std::string no_permission(const std::string& group) {
  return "which this user may not read" +
         (group.empty() ? std::string() : " (members of the group " + group + " usually may)");
}

// A block device node at path for the device dev, of that owner group and mode.
bool device_node(const std::string& dev, const std::string& path, gid_t gid, mode_t mode) {
  struct stat st;
  return stat(dev.c_str(), &st) == 0 && mknod(path.c_str(), S_IFBLK | mode, st.st_rdev) == 0 &&
         chown(path.c_str(), 0, gid) == 0 && chmod(path.c_str(), mode) == 0;
}

TEST(BlockDevice, ADriveWithoutADataDiscIsRefusedWithItsReason) {
  sample_disc s;
  ASSERT_TRUE(write_bytes(s.t.file("sample.iso"), s.iso.image));
  ASSERT_TRUE(write_bytes(s.t.file("zeros"), bytes(1 << 20, 0)));
  ASSERT_TRUE(write_bytes(s.t.file("empty"), {}));
  loop_device dev(s.t.file("sample.iso")), zeros(s.t.file("zeros")), empty(s.t.file("empty"));
  NEED_LOOP(dev);
  NEED_LOOP(zeros);
  NEED_LOOP(empty);
  const std::string d = dev.path;
  // The same device as nodes of other owners: root's group, which is never
  // named; a group that may read it; one that may not.
  const group* disk = getgrnam("disk");
  ASSERT_NE(disk, nullptr);
  const std::string by_root = s.t.file("root-dev"), by_disk = s.t.file("disk-dev"),
                    unread = s.t.file("unread-dev");
  ASSERT_TRUE(device_node(d, by_root, 0, 0660));
  ASSERT_TRUE(device_node(d, by_disk, disk->gr_gid, 0640));
  ASSERT_TRUE(device_node(d, unread, disk->gr_gid, 0600));
  const std::string eacces = std::to_string(EACCES);
  struct row {
    const char* what;
    std::string device;
    std::map<std::string, std::string> shim;
    std::string err;  // "" where the disc reads
  };
  const std::string z = zeros.path, e = empty.path;
  // clang-format off
  const row rows[] = {
      {"no disc", d, {{"VV_SHIM_DRIVE_STATUS", "1"}}, note(d, "a drive with no disc in it")},
      {"the tray open", d, {{"VV_SHIM_DRIVE_STATUS", "2"}},
       note(d, "a drive with no disc in it")},
      {"a drive not ready", d, {{"VV_SHIM_DRIVE_STATUS", "3"}},
       note(d, "a drive that is not ready")},
      {"an audio CD", d, {{"VV_SHIM_DRIVE_STATUS", "4"}, {"VV_SHIM_DISC_STATUS", "100"}},
       note(d, "a drive that holds an audio CD")},
      {"a data CD reads", d, {{"VV_SHIM_DRIVE_STATUS", "4"}, {"VV_SHIM_DISC_STATUS", "101"}}, ""},
      {"a drive that opens only with a disc in", d,
       {{"VV_SHIM_OPEN_ERRNO", std::to_string(ENOMEDIUM)}}, note(d, "a drive with no disc in it")},
      {"no permission, a device of root's group", by_root, {{"VV_SHIM_OPEN_ERRNO", eacces}},
       note(by_root, no_permission(""))},
      {"no permission, a device its group may read", by_disk, {{"VV_SHIM_OPEN_ERRNO", eacces}},
       note(by_disk, no_permission(disk->gr_name))},
      {"no permission, a device its group may not read", unread, {{"VV_SHIM_OPEN_ERRNO", eacces}},
       note(unread, no_permission(""))},
      {"another error", d, {{"VV_SHIM_OPEN_ERRNO", std::to_string(ENXIO)}},
       note(d, "a device that cannot be opened (No such device or address)")},
      {"a device of no bytes (a blank disc)", e, {}, note(e, "a drive with no disc in it")},
      {"a device that holds no ISO", z, {},
       note(z, "a device whose data track holds no readable ISO 9660 file system")},
  };
  // clang-format on
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    temp_dir out;
    run_options o = on_device(w.device, out.path);
    for (const auto& [k, v] : w.shim) o.env[k] = v;
    run_result r = run_program(o);
    EXPECT_EQ(r.out, w.err.empty() ? s.expected({}) : dialogue_head() + k_missing);
    EXPECT_EQ(r.status, w.err.empty() ? 0 : 255);
    EXPECT_EQ(r.err, w.err);
  }
}

// Only the user's own mapping may name a device: a file that a cue sheet or
// a CloneCD descriptor names is read only where it is a regular file, also
// when it is a link to a device that holds the very bytes it should.
TEST(BlockDevice, NamesInASheetOrADescriptorNeverOpenADevice) {
  sample_disc s;
  temp_dir cue_dir, ccd_dir;
  ASSERT_TRUE(write_bytes(s.t.file("sample.iso"), s.iso.image));
  rip_disc raw;
  rip_disc_track track;
  track.cooked = s.iso.image;
  raw.tracks = {track};
  ASSERT_TRUE(ccd_write(raw, ccd_dir.path, "disc"));
  fs::rename(ccd_dir.file("disc.img"), s.t.file("disc.img"));
  loop_device iso_dev(s.t.file("sample.iso")), img_dev(s.t.file("disc.img"));
  NEED_LOOP(iso_dev);
  NEED_LOOP(img_dev);
  const std::string sheet = cue_dir.file("disc.cue");
  ASSERT_TRUE(write_bytes(sheet, [] {
    const std::string t = "FILE \"disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";
    return bytes(t.begin(), t.end());
  }()));
  ASSERT_TRUE(make_symlink(iso_dev.path, cue_dir.file("disc.iso")));
  ASSERT_TRUE(make_symlink(img_dev.path, ccd_dir.file("disc.img")));
  struct row {
    std::string mapped, err;
  };
  const row rows[] = {
      {sheet, note(sheet, "a cue sheet whose data file disc.iso in " + cue_dir.path +
                              "/ is no regular file")},
      {ccd_dir.file("disc.ccd"),
       note(ccd_dir.file("disc.ccd"), "a CloneCD image whose data file disc.img in " +
                                          ccd_dir.path + "/ is no regular file")},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.mapped);
    temp_dir out;
    run_result r = run_on_drive(w.mapped, out.path);
    EXPECT_EQ(r.out, dialogue_head() + k_missing);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, w.err);
    EXPECT_EQ(list_dir(out.path), "");
  }
}

// Any other special file is refused before it is opened (a FIFO would make
// the open wait for a writer), each with its reason; no root needed.
TEST(BlockDevice, OtherSpecialFilesAreRefusedWithTheirReason) {
  temp_dir t, out;
  const std::string fifo = t.file("fifo"), sock = t.file("socket");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct row {
    std::string mapped, err;
  };
  const row rows[] = {
      {"/dev/null", note("/dev/null",
                         "a character device, which is not read: a drive is read "
                         "through its block device (such as /dev/sr0)")},
      {fifo, note(fifo, "a FIFO, which is not read (only files, folders and block devices are)")},
      {sock, note(sock, "a socket, which is not read (only files, folders and block devices are)")},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.mapped);
    run_result r = run_on_drive(w.mapped, out.path);
    EXPECT_EQ(r.out, dialogue_head() + k_missing);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, w.err);
  }
  close(fd);
}

}  // namespace
