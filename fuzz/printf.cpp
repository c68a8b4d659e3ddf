// Fuzz target of StringCchPrintfW. The bytes choose the buffer's size, a literal text, and one
// conversion with its flags, width, precision (given, or from the arguments: any int at all),
// size prefix, letter and argument. Where width and precision are small, the result must be the
// start of what the host's own formatter makes of the same conversion, cut where the buffer ends.
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/win32.h"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() { return n ? (--n, *p++) : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return int32_t(v);
  }
};

// One conversion: the platform's spelling, the host's, and which argument it takes.
struct Letter {
  const wchar_t* platform;
  const wchar_t* host;
  enum { kInt, kLongLong, kDouble, kWideString, kNarrowString, kWideChar } arg;
};
const Letter kLetters[] = {
    {L"d", L"d", Letter::kInt},           {L"i", L"i", Letter::kInt},
    {L"u", L"u", Letter::kInt},           {L"x", L"x", Letter::kInt},
    {L"X", L"X", Letter::kInt},           {L"o", L"o", Letter::kInt},
    {L"ld", L"d", Letter::kInt},          {L"hd", L"hd", Letter::kInt},
    {L"hhx", L"hhx", Letter::kInt},       {L"I64d", L"lld", Letter::kLongLong},
    {L"llu", L"llu", Letter::kLongLong},  {L"f", L"f", Letter::kDouble},
    {L"e", L"e", Letter::kDouble},        {L"g", L"g", Letter::kDouble},
    {L"G", L"G", Letter::kDouble},        {L"a", L"a", Letter::kDouble},
    {L"s", L"ls", Letter::kWideString},   {L"ls", L"ls", Letter::kWideString},
    {L"hs", L"s", Letter::kNarrowString}, {L"S", L"s", Letter::kNarrowString},
    {L"c", L"lc", Letter::kWideChar},
};

struct Call {
  size_t cch;
  std::wstring format, host;
  const Letter* letter;
  bool widthStar, precisionStar;
  int width, precision;
  long long i;
  double d;
  std::wstring ws;
  std::string ns;
};

// The layer's formatter or the host's, with the arguments the conversion takes.
template <typename F>
int Run(const Call& c, const std::wstring& format, F format3) {
  const wchar_t* f = format.c_str();
  auto with = [&](auto value) {
    if (c.widthStar && c.precisionStar) return format3(f, c.width, c.precision, value);
    if (c.widthStar) return format3(f, c.width, value);
    if (c.precisionStar) return format3(f, c.precision, value);
    return format3(f, value);
  };
  switch (c.letter->arg) {
    case Letter::kInt: return with(int(c.i));
    case Letter::kLongLong: return with(c.i);
    case Letter::kDouble: return with(c.d);
    case Letter::kWideString: return with(c.ws.c_str());
    case Letter::kNarrowString: return with(c.ns.c_str());
    case Letter::kWideChar: return with(wint_t(1 + (c.i & 0xFFFF) % 0xFFFF));  // not the terminator
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Start();
  Bytes b{data, size < 4096 ? size : 4096};
  Call c;
  c.cch = 1 + b.Byte();
  for (uint8_t n = b.Byte() % 8; n > 0; --n) {  // literal text, without '%'
    wchar_t ch = wchar_t(0x20 + b.Byte() % 0x5f);
    if (ch == L'%') ch = L'!';
    c.format.push_back(ch);
  }
  c.host = c.format;
  std::wstring spec = L"%";
  uint8_t flags = b.Byte();
  for (int i = 0; i < 5; ++i)
    if (flags & (1 << i)) spec.push_back(L"-+ #0"[i]);
  uint8_t shape = b.Byte();
  c.widthStar = shape & 1;
  c.precisionStar = shape & 2;
  bool width = shape & 4, precision = shape & 8;
  c.width = b.Int();
  c.precision = b.Int();
  if (c.widthStar) spec += L"*";
  else if (width) spec += std::to_wstring(c.width & 0xFFF);
  if (c.precisionStar) spec += L".*";
  else if (precision) spec += L"." + std::to_wstring(c.precision & 0xFFF);
  c.letter = &kLetters[b.Byte() % (sizeof kLetters / sizeof kLetters[0])];
  c.format += spec + c.letter->platform + L"<";
  c.host += spec + c.letter->host + L"<";
  uint64_t bits = uint64_t(uint32_t(b.Int())) << 32;
  bits |= uint32_t(b.Int());
  c.i = static_cast<long long>(bits);
  std::memcpy(&c.d, &bits, sizeof c.d);
  for (uint8_t n = b.Byte(); n > 0 && b.n; --n) {
    uint8_t ch = b.Byte();
    c.ws.push_back(wchar_t(ch < 0x80 ? ch : 0x3000 + ch));
    c.ns.push_back(char(ch & 0x7f ? ch & 0x7f : 'z'));
  }

  std::vector<wchar_t> buf(c.cch + 1, L'#');
  HRESULT hr = Run(c, c.format, [&](const wchar_t* f, auto... args) {
    return int(StringCchPrintfW(buf.data(), c.cch, f, args...));
  });
  if (buf[c.cch] != L'#') __builtin_trap();  // written past the buffer it was given
  if (hr == STRSAFE_E_INVALID_PARAMETER) {
    if (buf[0] != 0) __builtin_trap();
    return 0;
  }
  size_t len = std::wcslen(buf.data());
  if (len >= c.cch) __builtin_trap();
  // The host's whole result, when it is small enough to make.
  bool small = (!c.widthStar || (c.width > -4096 && c.width < 4096)) &&
               (!c.precisionStar || c.precision < 4096);
  if (!small) return 0;
  std::vector<wchar_t> whole(1 << 16);
  int n = Run(c, c.host, [&](const wchar_t* f, auto... args) {
    return std::swprintf(whole.data(), whole.size(), f, args...);
  });
  if (n < 0) return 0;
  std::wstring all(whole.data(), size_t(n));
  bool fits = all.size() < c.cch;
  if ((hr == S_OK) != fits || std::wstring(buf.data()) != all.substr(0, c.cch - 1))
    __builtin_trap();
  return 0;
}
