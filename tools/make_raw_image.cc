// make-raw-image: turns a cooked image (2048-byte sectors, an ISO) into the
// raw 2352-byte sectors of a BIN rip, Mode 1, and writes the cue sheet that
// names it, for tests of raw images outside the test program (the web page's).
//
//   make-raw-image IMAGE.ISO OUT.BIN OUT.CUE [NAME]
//
// NAME is what the sheet's FILE line calls the data file (default: the leaf of
// OUT.BIN), so that a test can write it in another case.
//
//   make-raw-image --alcohol IMAGE.ISO DIR STEM
//
// writes the same volume as an Alcohol image instead, DIR/STEM.mds with
// DIR/STEM.mdf: one data track of 2352-byte sectors with 96 bytes of
// subchannel each, Mode 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/raw_sectors.h"
#include "tools/rip_writers.h"

namespace {

bool read_all(const char* path, bytes* out) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool write_all(const char* path, const void* data, size_t n) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

const char k_usage[] =
    "usage: make-raw-image IMAGE.ISO OUT.BIN OUT.CUE [NAME]\n"
    "       make-raw-image --alcohol IMAGE.ISO DIR STEM\n"
    "Turns a cooked image (2048-byte sectors) into a rip of raw Mode 1 sectors.\n"
    "  OUT.BIN OUT.CUE      2352-byte sectors and the cue sheet that names them;\n"
    "                       NAME is what its FILE line says (default: OUT.BIN's leaf)\n"
    "  --alcohol DIR STEM   DIR/STEM.mds with DIR/STEM.mdf, 2352 bytes a sector\n"
    "                       and 96 of subchannel\n";

}  // namespace

int alcohol(const char* iso, const char* dir, const char* stem) {
  rip_disc d;
  d.sector_size = 2448;
  rip_disc_track data;
  if (!read_all(iso, &data.cooked)) {
    std::fprintf(stderr, "make-raw-image: cannot read %s\n", iso);
    return 1;
  }
  d.tracks = {data};
  if (!mds_write(d, dir, stem)) {
    std::fprintf(stderr, "make-raw-image: cannot write the image\n");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  // Asked for, the usage is the answer and goes where the asker reads; after a
  // wrong call it is the complaint.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(k_usage, stdout);
      return 0;
    }
  }
  if (argc == 5 && std::strcmp(argv[1], "--alcohol") == 0)
    return alcohol(argv[2], argv[3], argv[4]);
  if (argc != 4 && argc != 5) {
    std::fputs(k_usage, stderr);
    return 2;
  }
  bytes cooked;
  if (!read_all(argv[1], &cooked)) {
    std::fprintf(stderr, "make-raw-image: cannot read %s\n", argv[1]);
    return 1;
  }
  bytes raw = raw_from_cooked(cooked, 1);
  std::string name = argc == 5 ? argv[4] : argv[2];
  if (argc == 4) {
    const char* slash = std::strrchr(argv[2], '/');
    if (slash != nullptr) name = slash + 1;
  }
  std::string cue =
      "FILE \"" + name + "\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  if (!write_all(argv[2], raw.data(), raw.size()) || !write_all(argv[3], cue.data(), cue.size())) {
    std::fprintf(stderr, "make-raw-image: cannot write the image\n");
    return 1;
  }
  return 0;
}
