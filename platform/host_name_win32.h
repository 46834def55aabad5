// Names and paths on Windows, as the rest of the program holds them: UTF-8,
// made from the wide names of the environment, the file system and Joliet,
// and opened through the wide file functions again. Every name Windows can
// hold is so held exactly, whatever the ANSI code page; no look-alike of best
// fit ever names another file or a folder part.
//
// A name that is no UTF-8 is bytes of the ANSI code page: a disc's own ISO
// 9660 names are given as the disc holds them, and those of a Japanese disc
// are Shift-JIS. Plain ASCII is both.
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

// Whether n bytes at s are UTF-8 (ASCII included).
inline bool host_is_utf8(const char* s, size_t n) {
  std::wstring unused;
  return wide_from(CP_UTF8, s, n, &unused);
}

// The wide form of a name or path in the program's form: UTF-8, else the
// ANSI code page. False for bytes that are neither.
inline bool wide_from_host(const char* s, size_t n, std::wstring* out) {
  return wide_from(CP_UTF8, s, n, out) || wide_from(CP_ACP, s, n, out);
}

inline bool wide_from_host(const std::string& s, std::wstring* out) {
  return wide_from_host(s.data(), s.size(), out);
}

// Converts n wide characters at w into the program's form (UTF-8) in out,
// which has room for cap bytes, and ends the text. Returns the length in
// bytes, or -1 when it does not fit.
inline int host_from_wide(const wchar_t* w, size_t n, char* out, size_t cap) {
  if (cap == 0 || n > 0x7FFFFFFF / 4) return -1;
  if (n == 0) {
    out[0] = '\0';
    return 0;
  }
  // A surrogate without its partner is no character: UTF-8 would make it
  // U+FFFD, the name of some other file. '?' names no file at all.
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
  int got = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(n), out,
                                static_cast<int>(cap - 1), nullptr, nullptr);
  if (got <= 0) return -1;
  out[got] = '\0';
  return got;
}

inline std::string host_from_wide(const std::wstring& w) {
  std::vector<char> out(w.size() * 3 + 1);
  if (host_from_wide(w.data(), w.size(), out.data(), out.size()) < 0) return "";
  return out.data();
}

// A name in the program's form in the ANSI code page, for a pipe or a file
// that has always been given the code page's bytes: exact characters only,
// '?' for the rest (never a look-alike). Bytes that are no UTF-8 are the code
// page's already and come back as they are.
inline std::string ansi_from_host(const char* s, size_t n) {
  std::wstring w;
  if (!wide_from(CP_UTF8, s, n, &w)) return std::string(s, n);
  const UINT cp = GetACP();
  if (cp == CP_UTF8 || w.empty()) return std::string(s, n);
  int need = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                 nullptr, 0, "?", nullptr);
  if (need <= 0) return std::string(s, n);
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(),
                      need, "?", nullptr);
  return out;
}
