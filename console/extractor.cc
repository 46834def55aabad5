#include "console/extractor.h"

#include <cstdio>

#include "console/version.h"
#include "extract/extract_pass.h"
#include "messages/errormes.h"
#include "platform/ascii.h"
#include "platform/console.h"

namespace {

// ゲームディスクが入っているドライブ名を入力して下さい。
constexpr char k_prompt[] =
    "\x83\x51\x81\x5b\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xaa\x93\xfc\x82\xc1\x82\xc4\x82"
    "\xa2\x82\xe9\x83\x68\x83\x89\x83\x43\x83\x75\x96\xbc\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4"
    "\x89\xba\x82\xb3\x82\xa2\x81\x42\n";

// The whole reply line is consumed so that nothing typed after the letter is
// left over. This reads at least one character, so Enter alone as the "letter"
// makes the next whole line go too.
void discard_rest_of_line() {
  int c;
  do {
    c = con_getc();
  } while (c != '\n' && c != -1);
}

}  // namespace

int run_extractor() {
  con_text("Velmora  Voice Extractor v" VV_VERSION "\n");
  con_text("Voice clips from the game disc, saved as WAV files in this folder.\n\n");
  con_text(k_prompt);
  con_text("drive letter >");

  int letter = con_getc();
  discard_rest_of_line();
  con_text("\n");
  if (!ascii_is_letter(letter)) return errormes(-105, nullptr);

  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%c:\\*.SND", letter);
  bool started = false;
  return extract_pass(pattern, &started);
}
