// Writes the fuzzer's seed files: small valid images and a few damaged ones.
#include <string>

#include "tools/snd_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  snd_layout at16;
  at16.record_at = 16;
  bytes two = snd_file({{1, 2, 3}, {-4}}, at16);
  bytes cut = two;
  cut.resize(cut.size() - 3);
  bytes overlap = snd_file({{1, 2, 3, 4, 5, 6}, {7}});
  put_be32(overlap, 78 + 32, 78 + 64 + 4);
  bytes bare(64, 0);
  snd_put_record(bare, 0, 0);
  bare.resize(64);
  bytes many = snd_file(std::vector<std::vector<int16_t>>(12, {9, 9}));
  // The target's last byte picks the load (0 mapped, 1 read, 2 mapped and
  // cut short), the one before it where the cut falls.
  bytes read = two, shrunk = snd_file({std::vector<int16_t>(3000, 5), {6}});
  read.push_back(1);
  shrunk.insert(shrunk.end(), {0x40, 2});
  bool ok = write_bytes(dir + "/two_voices", two) && write_bytes(dir + "/cut", cut) &&
            write_bytes(dir + "/overlap", overlap) && write_bytes(dir + "/bare", bare) &&
            write_bytes(dir + "/many", many) && write_bytes(dir + "/read", read) &&
            write_bytes(dir + "/shrunk", shrunk);
  return ok ? 0 : 1;
}
