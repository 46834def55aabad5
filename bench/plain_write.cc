// The floor for writing a run's WAV files: each one created (or cut to
// nothing when it is there), written and closed in place, with the names and
// sizes the program would give the voices of a make-sample-disc manifest, and
// nothing else (no temporary, no rename, no check). Run in the output folder:
//
//   vv_plain_write MANIFEST
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vv_plain_write MANIFEST\n", stderr);
    return 2;
  }
  std::FILE* list = std::fopen(argv[1], "r");
  if (list == nullptr) return 1;
  std::map<std::string, int> count;
  std::vector<char> wav;
  char file[64];
  unsigned long long offset = 0, length = 0;
  int rate = 0;
  while (std::fscanf(list, "%63s %llu %llu %d", file, &offset, &length, &rate) == 4) {
    std::string base(file);
    base.resize(base.size() - 4);  // ".SND"
    char name[96];
    std::snprintf(name, sizeof name, "%s_%02d.WAV", base.c_str(), ++count[base]);
    wav.assign(44 + length, 0);
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() ||
        std::fclose(f) != 0) {
      return 1;
    }
  }
  std::fclose(list);
  return 0;
}
