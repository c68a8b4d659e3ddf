// Wide text: the lstr functions and the strsafe formatter, bounded by the caller's buffer.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace plat::kernel {

// One conversion of a platform format, with its argument's type and the host's spelling of it:
// %s/%c are wide, %hs/%hc and %S/%C narrow, 'l' on integers is 32 bits (LONG), I64 is 64 bits.
struct Conversion {
  enum Arg {
    kInt,
    kLongLong,
    kSize,
    kWideChar,
    kNarrowChar,
    kWideString,
    kNarrowString,
    kPointer,
    kDouble
  };
  std::wstring literal;  // text before the conversion, '%%' already made '%'
  bool last = false;     // only the literal: the end of the format
  std::wstring flags;
  long long width = -1, precision = -1;  // -1: not given
  bool widthStar = false, precisionStar = false;
  std::wstring length;  // the host's length modifier
  wchar_t letter = 0;   // the host's conversion letter
  Arg arg = kInt;
};

// A run of digits as a number; false past INT_MAX, which the host refuses too.
static bool Digits(const wchar_t*& f, long long* out) {
  long long v = 0;
  for (; *f >= L'0' && *f <= L'9'; ++f) {
    v = v * 10 + (*f - L'0');
    if (v > 2147483647) return false;
  }
  *out = v;
  return true;
}

// The whole format, read before anything is formatted. False for conversions that have no safe
// meaning here (%n, unknown letters): writing through the argument list is refused.
static bool ParseFormat(const wchar_t* f, std::vector<Conversion>* out) {
  out->clear();
  Conversion c;
  while (*f) {
    if (*f != L'%') {
      c.literal.push_back(*f++);
      continue;
    }
    ++f;
    if (*f == L'%') {
      c.literal.push_back(*f++);
      continue;
    }
    while (*f && std::wcschr(L"-+ #0", *f)) c.flags.push_back(*f++);
    if (*f == L'*') c.widthStar = true, ++f;
    else if (*f >= L'0' && *f <= L'9' && !Digits(f, &c.width)) return false;
    if (*f == L'.') {
      ++f;
      if (*f == L'*') c.precisionStar = true, ++f;
      else if (!Digits(f, &c.precision)) return false;
    }
    enum { kNone, kChar, kShort, kLong, kWide, kLongLong, kSizeT } size = kNone;
    if (f[0] == L'h' && f[1] == L'h') {
      size = kChar;
      f += 2;
    } else if (*f == L'h') {
      size = kShort;
      ++f;
    } else if (f[0] == L'l' && f[1] == L'l') {
      size = kLongLong;
      f += 2;
    } else if (*f == L'l') {
      size = kLong;
      ++f;
    } else if (*f == L'w') {
      size = kWide;
      ++f;
    } else if (f[0] == L'I' && f[1] == L'6' && f[2] == L'4') {
      size = kLongLong;
      f += 3;
    } else if (f[0] == L'I' && f[1] == L'3' && f[2] == L'2') {
      size = kNone;
      f += 3;
    } else if (*f == L'I' || *f == L'z') {
      size = kSizeT;
      ++f;
    }
    wchar_t conv = *f;
    if (!conv) return false;
    ++f;
    switch (conv) {
      case L'd':
      case L'i':
      case L'u':
      case L'x':
      case L'X':
      case L'o':
        c.letter = conv;
        c.arg = size == kLongLong ? Conversion::kLongLong
                : size == kSizeT  ? Conversion::kSize
                                  : Conversion::kInt;
        c.length = size == kChar       ? L"hh"
                   : size == kShort    ? L"h"
                   : size == kLongLong ? L"ll"
                   : size == kSizeT    ? L"z"
                                       : L"";
        break;
      case L's':
      case L'c':
      case L'S':
      case L'C': {
        bool narrow = (conv == L's' || conv == L'c') ? (size == kShort || size == kChar)
                                                     : !(size == kLong || size == kWide);
        bool text = conv == L's' || conv == L'S';
        c.letter = text ? L's' : L'c';
        c.length = narrow ? L"" : L"l";
        c.arg = text ? (narrow ? Conversion::kNarrowString : Conversion::kWideString)
                     : (narrow ? Conversion::kNarrowChar : Conversion::kWideChar);
        break;
      }
      case L'p':
        c.letter = conv;
        c.arg = Conversion::kPointer;
        break;
      case L'e':
      case L'E':
      case L'f':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        c.letter = conv;
        c.arg = Conversion::kDouble;
        break;
      default: return false;
    }
    out->push_back(std::move(c));
    c = Conversion();
  }
  c.last = true;
  out->push_back(std::move(c));
  return true;
}

// One argument, fetched by its type.
struct Value {
  long long i = 0;
  size_t z = 0;
  wint_t wc = 0;
  const wchar_t* ws = nullptr;
  const char* ns = nullptr;
  void* p = nullptr;
  double d = 0;
};

// The host's formatting of one conversion with the given width and precision (-1: none).
static bool Host(const Conversion& c, const Value& v, long long width, long long precision,
                 std::wstring* out) {
  std::wstring spec = L"%" + c.flags;
  if (width >= 0) spec += std::to_wstring(width);
  if (precision >= 0) spec += L"." + std::to_wstring(precision);
  spec += c.length;
  spec.push_back(c.letter);
  wchar_t* text = nullptr;
  size_t textLen = 0;
  FILE* stream = open_wmemstream(&text, &textLen);
  if (!stream) return false;
  int n = -1;
  switch (c.arg) {
    case Conversion::kInt: n = std::fwprintf(stream, spec.c_str(), static_cast<int>(v.i)); break;
    case Conversion::kLongLong: n = std::fwprintf(stream, spec.c_str(), v.i); break;
    case Conversion::kSize: n = std::fwprintf(stream, spec.c_str(), v.z); break;
    case Conversion::kWideChar: n = std::fwprintf(stream, spec.c_str(), v.wc); break;
    case Conversion::kNarrowChar:
      n = std::fwprintf(stream, spec.c_str(), static_cast<int>(v.i));
      break;
    case Conversion::kWideString: n = std::fwprintf(stream, spec.c_str(), v.ws); break;
    case Conversion::kNarrowString: n = std::fwprintf(stream, spec.c_str(), v.ns); break;
    case Conversion::kPointer: n = std::fwprintf(stream, spec.c_str(), v.p); break;
    case Conversion::kDouble: n = std::fwprintf(stream, spec.c_str(), v.d); break;
  }
  bool ok = std::fclose(stream) == 0 && n >= 0 && text;
  if (ok) out->assign(text, textLen);
  std::free(text);
  return ok;
}

// Characters written into the caller's buffer, never past its last one.
struct Sink {
  LPWSTR dst;
  size_t room;  // characters left before the terminator's place
  size_t at = 0;
  bool full = false;
  void Put(const wchar_t* s, size_t n) {
    size_t take = n < room - at ? n : room - at;
    std::wmemcpy(dst + at, s, take);
    at += take;
    if (take < n) full = true;
  }
  void Repeat(wchar_t c, unsigned long long n) {
    size_t take = n < room - at ? size_t(n) : room - at;
    std::wmemset(dst + at, c, take);
    at += take;
    if (take < n) full = true;
  }
  size_t Left() const { return room - at; }
};

// One conversion into the sink, doing work in proportion to what fits, however large the width
// or the precision: the host formats a precision cut down to what can show, and the padding is
// written here, at the place where the host puts it.
static bool Convert(const Conversion& c, Value v, long long width, long long precision, Sink* out) {
  const long long room = static_cast<long long>(out->Left());
  long long used = precision;  // the precision given to the host
  long long grows = 0;         // characters the full precision adds to what the host gives
  bool isFloat = c.arg == Conversion::kDouble;
  bool integer =
      c.arg == Conversion::kInt || c.arg == Conversion::kLongLong || c.arg == Conversion::kSize;
  if (integer && precision > room + 32) {
    // Digits beyond the room are leading zeros: the first `room` characters do not change.
    used = room + 32;
    grows = precision - used;
  } else if (isFloat && precision > (room > 1100 ? room : 1100)) {
    // Past 1100 digits every double is exact, and the rest are zeros (%g drops them).
    used = room > 1100 ? room : 1100;
    bool dropsZeros =
        (c.letter == L'g' || c.letter == L'G') && c.flags.find(L'#') == std::wstring::npos;
    grows = std::isfinite(v.d) && !dropsZeros ? precision - used : 0;
  } else if (c.arg == Conversion::kWideString || c.arg == Conversion::kNarrowString) {
    // Only as much of the string as can show, one more to know that it was cut (the documented
    // result is then the error), or as the width needs to know it is reached.
    long long bound = width > room ? width : room + 1;
    if (precision < 0 || precision > bound) used = bound;
    if (c.arg == Conversion::kWideString && !v.ws) v.ws = L"(null)";
    if (c.arg == Conversion::kNarrowString && !v.ns) v.ns = "(null)";
  }
  std::wstring text;
  if (!Host(c, v, -1, used, &text)) return false;
  long long length = static_cast<long long>(text.size()) + grows;
  if (width <= length) {
    out->Put(text.data(), text.size());
    return true;
  }
  // Where the padding goes, and with what: one character more shows it.
  std::wstring padded;
  if (!Host(c, v, static_cast<long long>(text.size()) + 1, used, &padded) ||
      padded.size() != text.size() + 1)
    return false;
  size_t k = 0;
  while (k < text.size() && padded[k] == text[k]) ++k;
  out->Put(text.data(), k);
  out->Repeat(padded[k], static_cast<unsigned long long>(width - length));
  out->Put(text.data() + k, text.size() - k);
  return true;
}

}  // namespace plat::kernel

using plat::kernel::Conversion;

int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }

static bool BadCch(LPWSTR dst, size_t cch) { return !dst || cch == 0 || cch > STRSAFE_MAX_CCH; }

HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src) {
  if (BadCch(dst, cch)) return STRSAFE_E_INVALID_PARAMETER;
  if (!src) src = L"";
  size_t i = 0;
  for (; i < cch - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return src[i] ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// Bounded by the buffer: formatting stops once it is full, and no conversion does more work than
// what can still show (a width of 2^31 - 1 pads only the characters that fit).
HRESULT StringCchPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, ...) {
  if (BadCch(dst, cch)) return STRSAFE_E_INVALID_PARAMETER;
  std::vector<Conversion> parts;
  if (!format || !plat::kernel::ParseFormat(format, &parts)) {
    dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  plat::kernel::Sink out{dst, cch - 1};
  bool ok = true;
  va_list ap;
  va_start(ap, format);
  for (const Conversion& c : parts) {
    out.Put(c.literal.data(), c.literal.size());
    if (c.last || out.full) break;
    long long width = c.width, precision = c.precision;
    if (c.widthStar) width = va_arg(ap, int);
    if (c.precisionStar) precision = va_arg(ap, int);
    Conversion conv = c;
    if (width < 0 && c.widthStar) {  // a negative width from the arguments is a '-' flag
      conv.flags.push_back(L'-');
      width = -width;
    }
    if (precision < 0) precision = -1;
    plat::kernel::Value v;
    switch (c.arg) {
      case Conversion::kInt:
      case Conversion::kNarrowChar: v.i = va_arg(ap, int); break;
      case Conversion::kLongLong: v.i = va_arg(ap, long long); break;
      case Conversion::kSize: v.z = va_arg(ap, size_t); break;
      case Conversion::kWideChar: v.wc = va_arg(ap, wint_t); break;
      case Conversion::kWideString: v.ws = va_arg(ap, const wchar_t*); break;
      case Conversion::kNarrowString: v.ns = va_arg(ap, const char*); break;
      case Conversion::kPointer: v.p = va_arg(ap, void*); break;
      case Conversion::kDouble: v.d = va_arg(ap, double); break;
    }
    if (!plat::kernel::Convert(conv, v, width, precision, &out)) {
      ok = false;
      break;
    }
    if (out.full) break;
  }
  va_end(ap);
  if (!ok) {  // the host could not format an argument (narrow text that is not text)
    dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  dst[out.at] = 0;
  return out.full ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
