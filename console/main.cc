// velmora-voice: saves the voice clips of a game disc as WAV files.
// Command-line arguments are ignored; the drive letter is asked for.
#include "console/extractor.h"
#include "platform/console.h"

int main() {
  con_open();
  int status = run_extractor();
  con_close();
  return status;
}
