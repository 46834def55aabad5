// The manual's DIAGNOSTICS list every line the program can print, and nothing
// else: the error messages come from the program's own message table, the
// lines of a run from a real run of the built program.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "messages/errormes.h"
#include "console/version.h"
#include "platform/terminal_text.h"
#include "tests/test_support.h"

namespace {

std::string utf8(const std::string& sjis_text) {
  return sjis_to_utf8(sjis_text.data(), sjis_text.size());
}

std::string without_line_ends(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A tag as the manual shows it, with the name the program fills in (set in
// italics) as "%s". Returns false for an escape this reader does not know, so
// that a new kind of markup fails here instead of passing unread.
bool tag_text(const std::string& roff, std::string* out) {
  std::string s;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\') {
      s += roff[i];
      continue;
    }
    if (i + 1 >= roff.size()) return false;
    char e = roff[++i];
    if (e == ' ') {
      s += ' ';
    } else if (e == '-') {
      s += '-';
    } else if (e == 'e') {
      s += '\\';
    } else if (e == '&') {
    } else if (e == 'f' && i + 1 < roff.size()) {
      char font = roff[++i];
      if (font == 'I') {
        // The italic run, up to the next font change, stands for the name.
        size_t end = roff.find("\\f", i + 1);
        if (end == std::string::npos) return false;
        s += "%s";
        i = end - 1;
      } else if (font != 'B' && font != 'R' && font != 'P') {
        return false;
      }
    } else {
      return false;
    }
  }
  *out = s;
  return true;
}

// The tag of every .TP entry of the DIAGNOSTICS section.
std::vector<std::string> diagnostics_tags(const std::string& page) {
  std::vector<std::string> tags;
  std::istringstream in(page);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) inside = line == ".SH DIAGNOSTICS";
    if (!inside || line != ".TP") continue;
    std::string tag;
    if (!std::getline(in, tag)) break;
    std::string text;
    if (tag.empty() || tag[0] == '.' || !tag_text(tag, &text)) {
      ADD_FAILURE() << "a tag this test cannot read: " << tag;
      continue;
    }
    tags.push_back(text);
  }
  return tags;
}

// Whether line is pattern with its "%s" (if any) standing for some text.
bool fits(const std::string& pattern, const std::string& line) {
  size_t s = pattern.find("%s");
  if (s == std::string::npos) return line == pattern;
  std::string head = pattern.substr(0, s), tail = pattern.substr(s + 2);
  return line.size() >= head.size() + tail.size() && line.rfind(head, 0) == 0 &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// The lines of a run other than error messages, as the program prints them.
const std::vector<std::string> k_run_lines = {
    "Velmora  Voice Extractor v" VV_VERSION,
    "Voice clips from the game disc, saved as WAV files in this folder.",
    "ゲームディスクが入っているドライブ名を入力して下さい。",
    "drive letter >",
    "done > %s",
    "Success > %s",
    "Failure > %s",
};

TEST(Manual, RunLinesAreTheProgramsOwn) {
  // One file that goes through and one that fails: every kind of run line.
  temp_dir disc, out;
  ASSERT_TRUE(write_bytes(disc.file("INTER01.SND"), snd_file({{1, 2}})));
  ASSERT_TRUE(write_bytes(disc.file("INTERLUDE1.SND"), snd_file({{1, 2}})));
  std::istringstream printed(utf8(run_on_drive(disc.path, out.path).out));
  std::set<std::string> seen;
  std::string line;
  while (std::getline(printed, line)) {
    if (line.empty() || line.rfind("Error!  ", 0) == 0) continue;
    bool known = false;
    for (const std::string& run_line : k_run_lines) {
      if (fits(run_line, line)) {
        seen.insert(run_line);
        known = true;
      }
    }
    EXPECT_TRUE(known) << "the program printed a line this test does not list: " << line;
  }
  EXPECT_EQ(seen, std::set<std::string>(k_run_lines.begin(), k_run_lines.end()));
}

TEST(Manual, DiagnosticsListExactlyTheProgramsMessages) {
  std::ifstream f(VV_MANPAGE, std::ios::binary);
  ASSERT_TRUE(f) << VV_MANPAGE;
  std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());

  std::multiset<std::string> expected(k_run_lines.begin(), k_run_lines.end());
  int32_t code;
  const char* text;
  for (size_t i = 0; errormes_entry(i, &code, &text); ++i) {
    expected.insert("Error!  " + without_line_ends(utf8(text)));
  }
  std::vector<std::string> tags = diagnostics_tags(page);
  std::multiset<std::string> listed(tags.begin(), tags.end());
  for (const std::string& e : expected) {
    EXPECT_EQ(listed.count(e), 1u) << "the manual should list once: " << e;
  }
  for (const std::string& t : listed) {
    EXPECT_EQ(expected.count(t), 1u) << "the manual lists what the program does not print: " << t;
  }
}

}  // namespace
