#include "extract/extract_pass.h"

#include <cstdio>

#include "drive/drive_search.h"
#include "fileio/wav_commit.h"
#include "messages/errormes.h"
#include "platform/console.h"
#include "voice/dec_vos.h"
#include "voice/voice_rule.h"

namespace {

// The entry record outlives one fetch: each fetch overwrites it.
drv_entry g_entry;

}  // namespace

int32_t extract_pass(const char* pattern, bool* started) {
  *started = false;
  // What an earlier pass wrote may be replaced, as files from before are.
  wav_new_run();
  // The pattern first, as the file paths are made from it: what is handed on
  // is a defined text even where the drive's root would not fit.
  char path[drv_path_cap];
  std::snprintf(path, sizeof path, "%s", pattern);
  drv_search* search = nullptr;
  disc_refusal why;
  if (drv_find_first(pattern, &search, &g_entry, &why) != 0) {
    // A disc whose root directory broke off before a voice file came ends as
    // a listing that breaks off part-way does: reading failed, naming it.
    if (why.why == k_refused_unlisted && why.kind != k_kind_folder && why.kind != k_kind_none)
      return errormes(-601, why.path.c_str());
    return errormes(-104, nullptr);
  }
  *started = true;

  int next;
  do {
    int32_t rate = voice_rate(g_entry.name);
    if (rate == 0) continue;
    drv_cut_to_root(search, path, sizeof path);
    int32_t r = errormes(dec_vos(search, path, g_entry.name, g_entry.size, rate), "dec_vos");
    con_fill(r != 0 ? "Failure > %s\n\n" : "Success > %s\n\n", g_entry.name);
  } while ((next = drv_find_next(search, &g_entry)) == 0);

  // A listing that breaks off part-way leaves files unmentioned: the pass was
  // not complete, and the exit status must not say it was.
  int32_t status = 0;
  if (next < 0) status = errormes(-601, drv_listed(search));
  drv_find_close(search);
  return status;
}
