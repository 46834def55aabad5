// New files in the web page: a WAV is written straight into Blobs of the
// worker (Module.vvCreate and the rest, in web/worker.js), never into a file
// system in memory, and is handed to the page the moment it is put in place.
// The folder they are written to only ever holds the files being written, so
// a whole disc's WAVs never pile up in the worker. The temporaries and the
// exclusive creation still hold: a name in use is refused. There are no
// signals to arm for: closing the page ends everything.
//
// The WAVs land on the user's own system, most often Windows, whatever the
// browser runs on: a name that Windows cannot hold as a file name is refused
// as the Windows program's write of it fails, never saved under another name
// or as a path into a subfolder. The core writes into the current folder by
// bare names, so the whole name given is the file's name there.
//
// A name of a primary ISO 9660 tree comes as the disc's Shift-JIS bytes: it
// is read as the Windows program reads it under code page 932 (disc_name_utf8)
// before it is checked or handed on, so "\x83\x5C" is the character it is,
// not a backslash, and the list and the ZIP show the name the log shows.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "platform/disc_name_wasm.h"
#include "platform/new_file.h"
#include "platform/windows_name.h"

namespace {

// The worker's side; each returns as its new_file namesake documents.
EM_JS(int, vv_create, (const char* path), { return Module["vvCreate"](UTF8ToString(path)); });
EM_JS(int, vv_write,
      (int f, const uint8_t* head, size_t head_len, const uint8_t* body, size_t body_len),
      { return Module["vvWrite"](f, head, head_len, body, body_len); });
EM_JS(int, vv_exists, (const char* path), { return Module["vvExists"](UTF8ToString(path)); });
EM_JS(int, vv_replace, (const char* from, const char* to),
      { return Module["vvReplace"](UTF8ToString(from), UTF8ToString(to)); });
EM_JS(void, vv_remove, (const char* path), { Module["vvRemove"](UTF8ToString(path)); });

// The name as the page's text, when Windows can hold it as a file name.
bool held_name(const char* path, std::string* text) {
  return disc_name_utf8(path, text) && windows_holds_name(text->data(), text->size());
}

}  // namespace

new_file new_file_create_unnamed(const char* /*folder*/) { return -1; }

int new_file_link(new_file /*f*/, const char* /*path*/, bool* exists) {
  *exists = false;
  return -1;
}

new_file new_file_create(const char* path, bool* exists) {
  std::string text;
  if (!held_name(path, &text)) {
    *exists = false;
    return -1;
  }
  int f = vv_create(text.c_str());
  *exists = f < 0;
  return f < 0 ? -1 : f;
}

int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len) {
  return vv_write(static_cast<int>(f), head, head_len, body, body_len) == 0 ? 0 : -1;
}

// The bytes are in their Blobs once written: nothing is left to flush.
int new_file_close(new_file /*f*/) { return 0; }

// A name Windows cannot hold is refused here, before any temporary is made
// for it: the write fails as the Windows program's does. A file the worker
// has put in place has left it for the page at once (vvReplace): no name here
// ever holds a finished file, so none needs to be told from another.
int new_file_replaceable(const char* path, new_file_id* id) {
  if (id != nullptr) *id = new_file_id{};
  std::string text;
  if (!held_name(path, &text)) return -1;
  return vv_exists(text.c_str()) != 0 ? 1 : 0;
}

int new_file_replace(const char* from, const char* to) {
  std::string a, b;
  if (!disc_name_utf8(from, &a) || !disc_name_utf8(to, &b)) return -1;
  return vv_replace(a.c_str(), b.c_str());
}

// Only names that were made can be removed; one that does not decode was never made.
void new_file_remove(const char* path) {
  std::string text;
  if (disc_name_utf8(path, &text)) vv_remove(text.c_str());
}

int new_file_identity(new_file /*f*/, new_file_id* /*out*/) { return -1; }

void new_file_arm(const char* /*path*/) {}

void new_file_disarm() {}

size_t new_file_leaf_at(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The page's files live in memory and go with it.
void new_file_sweep(const char* /*folder*/) {}

unsigned long new_file_process_id() { return 1; }

// The page's files all have names from the start.
int new_file_copy(new_file /*from*/, new_file /*to*/) { return -1; }
