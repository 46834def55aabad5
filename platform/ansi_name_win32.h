// Names in the ANSI code page, as the rest of the program sees them on
// Windows, made from the wide names of the file system and of Joliet.
//
// A character the code page cannot hold exactly becomes '?', never a look-alike
// ("é" is not "e" and "¥" is not "\" under code page 932): a look-alike would
// name another file, or a folder part. No Windows file name holds a '?', so
// such a name can be shown and fails where it is opened or created, and
// nothing else is ever read or written under it.
#pragma once

#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

// Converts n bytes at s from code page cp into wide characters in *out, and
// refuses bytes that are no text of that code page. True when converted (the
// empty text too).
inline bool wide_from(UINT cp, const char* s, size_t n, std::wstring* out) {
  out->clear();
  if (n == 0) return true;
  if (n > INT_MAX) return false;
  int wn = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, static_cast<int>(n), nullptr, 0);
  if (wn <= 0) return false;
  out->assign(static_cast<size_t>(wn), L'\0');
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, static_cast<int>(n), out->data(), wn) ==
         wn;
}

// Converts n wide characters at w into out, which has room for cap bytes, and
// ends the text. Returns the length in bytes, or -1 when it does not fit.
inline int ansi_from_wide(const wchar_t* w, size_t n, char* out, size_t cap) {
  if (cap == 0 || n > 0x7FFFFFFF / 4) return -1;
  if (n == 0) {
    out[0] = '\0';
    return 0;
  }
  // A surrogate without its partner is no character: UTF-8 would make it
  // U+FFFD, the name of some other file.
  std::vector<wchar_t> text(w, w + n);
  for (size_t i = 0; i < n; ++i) {
    bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (high && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      text[i] = L'?';
    }
  }
  const UINT cp = GetACP();
  // UTF-8 holds every character; the other code pages are asked for exact
  // characters only, with '?' for the rest.
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int got = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(n), out,
                                static_cast<int>(cap - 1), cp == CP_UTF8 ? nullptr : "?", nullptr);
  if (got <= 0) return -1;
  out[got] = '\0';
  return got;
}
