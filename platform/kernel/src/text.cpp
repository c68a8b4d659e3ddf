// Wide text: UTF-8 at the system boundary, the lstr functions and the strsafe formatter.
// wchar_t holds one UTF-32 code point here; anything that is not a Unicode scalar value becomes
// U+FFFD on the way out, and malformed UTF-8 becomes U+FFFD on the way in.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/sys.h"

namespace plat::kernel {

static void AppendUtf8(std::string* out, uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string ToUtf8(const wchar_t* s) {
  std::string out;
  if (!s) return out;
  for (; *s; ++s) AppendUtf8(&out, static_cast<uint32_t>(*s));
  return out;
}

std::string ToUtf8(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) AppendUtf8(&out, static_cast<uint32_t>(c));
  return out;
}

std::wstring FromUtf8(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int len = 0;
    uint32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(static_cast<wchar_t>(c));
      i += len;
    } else {
      out.push_back(L'\xFFFD');
      ++i;  // resynchronise on the next byte
    }
  }
  return out;
}

// The platform's wide-format conventions turned into the host's: %s/%c are wide, %hs/%hc and
// %S/%C narrow, 'l' on integers is 32 bits (LONG), I64 is 64 bits. Returns false for conversions
// that have no safe meaning here (%n, unknown letters).
static bool TranslateFormat(const wchar_t* f, std::wstring* out) {
  out->clear();
  while (*f) {
    if (*f != L'%') {
      out->push_back(*f++);
      continue;
    }
    out->push_back(*f++);
    if (*f == L'%') {
      out->push_back(*f++);
      continue;
    }
    while (*f && std::wcschr(L"-+ #0", *f)) out->push_back(*f++);
    if (*f == L'*') out->push_back(*f++);
    else while (*f >= L'0' && *f <= L'9') out->push_back(*f++);
    if (*f == L'.') {
      out->push_back(*f++);
      if (*f == L'*') out->push_back(*f++);
      else while (*f >= L'0' && *f <= L'9') out->push_back(*f++);
    }
    enum { kNone, kChar, kShort, kLong, kWide, kLongLong, kSize } size = kNone;
    if (f[0] == L'h' && f[1] == L'h') { size = kChar; f += 2; }
    else if (*f == L'h') { size = kShort; ++f; }
    else if (f[0] == L'l' && f[1] == L'l') { size = kLongLong; f += 2; }
    else if (*f == L'l') { size = kLong; ++f; }
    else if (*f == L'w') { size = kWide; ++f; }
    else if (f[0] == L'I' && f[1] == L'6' && f[2] == L'4') { size = kLongLong; f += 3; }
    else if (f[0] == L'I' && f[1] == L'3' && f[2] == L'2') { size = kNone; f += 3; }
    else if (*f == L'I' || *f == L'z') { size = kSize; ++f; }
    wchar_t conv = *f;
    if (!conv) return false;
    ++f;
    switch (conv) {
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
        if (size == kChar) out->append(L"hh");
        else if (size == kShort) out->push_back(L'h');
        else if (size == kLongLong) out->append(L"ll");
        else if (size == kSize) out->push_back(L'z');
        out->push_back(conv);
        break;
      case L's': case L'c':
        if (size != kShort && size != kChar) out->push_back(L'l');
        out->push_back(conv);
        break;
      case L'S': case L'C':
        if (size == kLong || size == kWide) out->push_back(L'l');
        out->push_back(conv == L'S' ? L's' : L'c');
        break;
      case L'p': case L'e': case L'E': case L'f': case L'g': case L'G': case L'a': case L'A':
        out->push_back(conv);
        break;
      default:
        return false;  // %n among them: writing through the argument list is refused
    }
  }
  return true;
}

}  // namespace plat::kernel

using plat::kernel::TranslateFormat;

int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

static bool BadCch(LPWSTR dst, size_t cch) { return !dst || cch == 0 || cch > STRSAFE_MAX_CCH; }

HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src) {
  if (BadCch(dst, cch)) return STRSAFE_E_INVALID_PARAMETER;
  if (!src) src = L"";
  size_t i = 0;
  for (; i < cch - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return src[i] ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchLengthW(LPCWSTR s, size_t cchMax, size_t* len) {
  if (len) *len = 0;
  if (!s || cchMax > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  size_t i = 0;
  while (i < cchMax && s[i]) ++i;
  if (i == cchMax) return STRSAFE_E_INVALID_PARAMETER;
  if (len) *len = i;
  return S_OK;
}

HRESULT StringCchPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, ...) {
  if (BadCch(dst, cch)) return STRSAFE_E_INVALID_PARAMETER;
  std::wstring hostFormat;
  if (!format || !TranslateFormat(format, &hostFormat)) {
    dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  // The host's vswprintf reports truncation only as failure, so the whole result is formatted
  // into a growing memory stream and what fits is copied; -1 there is a genuine error.
  wchar_t* text = nullptr;
  size_t textLen = 0;
  FILE* stream = open_wmemstream(&text, &textLen);
  int n = -1;
  if (stream) {
    va_list ap;
    va_start(ap, format);
    n = std::vfwprintf(stream, hostFormat.c_str(), ap);
    va_end(ap);
    if (std::fclose(stream) != 0) n = -1;
  }
  HRESULT hr = STRSAFE_E_INVALID_PARAMETER;
  size_t keep = 0;
  if (n >= 0 && text) {
    size_t len = static_cast<size_t>(n);
    keep = len < cch ? len : cch - 1;
    std::wmemcpy(dst, text, keep);
    hr = keep == len ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  dst[keep] = 0;
  std::free(text);
  return hr;
}
