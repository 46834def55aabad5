/*
 * Gives the tests repeatable input, scratch folders and texts to compare a run with; a temp_dir
 * takes its folder away when it goes out of scope.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;

std::vector<int16_t> tone(size_t n, int seed) {
  std::vector<int16_t> s(n);
  // The cast keeps the low 16 bits; at i = 0 seed 1 gives 977 >> 7 = 7 and seed 2 gives 15.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i * 2654435761u + seed * 977u) >> 7);
  return s;
}

temp_dir::temp_dir() {
  static std::mt19937_64 rng(std::random_device{}());
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path p = base / ("vv-test-" + std::to_string(rng()));
    std::error_code ec;
    // True only when this call made the folder, so a name already taken leads to another draw.
    if (fs::create_directory(p, ec)) {
      path = p.string();
      return;
    }
  }
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // Tests make read-only folders; give the rights back so that all goes.
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Comes before the increment, which has to open this entry if it is a folder.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path, ec);
}

std::string dialogue_head() {
  return "Velmora  Voice Extractor v1.01\n"
         "Voice clips from the game disc, saved as WAV files in this folder.\n\n" +
         sjis("ゲームディスクが入っているドライブ名を入力して下さい。\n") + "drive letter >\n";
}

run_result run_on_drive(const std::string& disc_dir, const std::string& out_dir) {
  return run_on_drive(disc_dir, out_dir, std::string(1, test_drive_letter()) + "\n");
}

std::string list_dir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets a test compare against one fixed string.
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}
