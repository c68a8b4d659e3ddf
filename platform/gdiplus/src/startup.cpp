// Start-up and shutdown, the GDI+ heap and the encoder list (with its test hooks).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdiplus/testing.h"
#include "platform/gdiplus/src/internal.h"

namespace Gdiplus {

// One identifier a line, as the platform documents them.
// clang-format off
const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
const GUID ImageFormatUndefined = {0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// clang-format on

}  // namespace Gdiplus

namespace plat::gdiplus {
namespace {

int startCount = 0;
ULONG_PTR nextToken = 0x6770;

// The built-in encoders' documented CLSIDs differ only in the last byte of Data1.
GUID EncoderClsid(uint32_t last) {
  return GUID{0x557cf400u | last, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

struct Codec {
  std::wstring mime;
  CLSID clsid;
  GUID format;
  std::wstring name, description, extension;
  std::vector<BYTE> pattern, mask;  // SigCount signatures of SigSize bytes each
  DWORD sigCount = 0, sigSize = 0;
};

Codec Known(const std::wstring& mime, bool* known) {
  *known = true;
  Codec c;
  c.mime = mime;
  if (mime == L"image/bmp") {
    c = {mime,
         EncoderClsid(0),
         Gdiplus::ImageFormatBMP,
         L"Built-in BMP Codec",
         L"BMP",
         L"*.BMP;*.DIB;*.RLE",
         {'B', 'M'},
         {0xff, 0xff},
         1,
         2};
  } else if (mime == L"image/jpeg") {
    c = {mime,
         EncoderClsid(1),
         Gdiplus::ImageFormatJPEG,
         L"Built-in JPEG Codec",
         L"JPEG",
         L"*.JPG;*.JPEG;*.JPE;*.JFIF",
         {0xff, 0xd8},
         {0xff, 0xff},
         1,
         2};
  } else if (mime == L"image/gif") {
    c = {mime,
         EncoderClsid(2),
         Gdiplus::ImageFormatGIF,
         L"Built-in GIF Codec",
         L"GIF",
         L"*.GIF",
         {'G', 'I', 'F', '8', '9', 'a', 'G', 'I', 'F', '8', '7', 'a'},
         std::vector<BYTE>(12, 0xff),
         2,
         6};
  } else if (mime == L"image/tiff") {
    c = {mime,
         EncoderClsid(5),
         Gdiplus::ImageFormatTIFF,
         L"Built-in TIFF Codec",
         L"TIFF",
         L"*.TIF;*.TIFF",
         {'I', 'I', 0x2a, 0, 'M', 'M', 0, 0x2a},
         std::vector<BYTE>(8, 0xff),
         2,
         4};
  } else if (mime == L"image/png") {
    c = {mime,
         EncoderClsid(6),
         Gdiplus::ImageFormatPNG,
         L"Built-in PNG Codec",
         L"PNG",
         L"*.PNG",
         {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a},
         std::vector<BYTE>(8, 0xff),
         1,
         8};
  } else {
    *known = false;
  }
  return c;
}

std::vector<Codec> codecs;
bool failRead = false;

void BuildList(const std::vector<std::wstring>& mimes) {
  codecs.clear();
  uint32_t made = 0;
  for (const auto& m : mimes) {
    bool known;
    Codec c = Known(m, &known);
    if (!known) {
      c.mime = m;
      c.clsid = GUID{0x7a760000u + made++,
                     0x1a04,
                     0x11d3,
                     {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
      c.format = Gdiplus::ImageFormatUndefined;
      c.name = L"Test Codec";
      c.description = m;
      c.extension = L"*.*";
    }
    codecs.push_back(std::move(c));
  }
}

std::vector<Codec>& Codecs() {
  static bool built = false;
  if (!built) {
    built = true;
    BuildList({L"image/bmp", L"image/jpeg", L"image/gif", L"image/tiff", L"image/png"});
  }
  return codecs;
}

size_t StringBytes(const std::wstring& s) { return (s.size() + 1) * sizeof(WCHAR); }

// The records come first; the strings and signatures they point to follow in the same buffer.
UINT ListBytes() {
  size_t total = 0;
  for (const auto& c : Codecs()) {
    total += sizeof(Gdiplus::ImageCodecInfo) + StringBytes(c.name) + StringBytes(c.description) +
             StringBytes(c.extension) + StringBytes(c.mime) + c.pattern.size() + c.mask.size();
  }
  return (UINT)total;
}

Gdiplus::Status WINAPI NotificationHook(ULONG_PTR* token) {
  if (!token) return Gdiplus::InvalidParameter;
  *token = 1;
  return Gdiplus::Ok;
}
void WINAPI NotificationUnhook(ULONG_PTR) {}

}  // namespace

bool Started() { return startCount > 0; }

namespace testing {
void SetEncoderMimeTypes(const std::vector<std::wstring>& mimeTypes) {
  Codecs();
  BuildList(mimeTypes);
}
void FailEncoderListRead(bool fail) { failRead = fail; }
void ResetEncoders() {
  failRead = false;
  SetEncoderMimeTypes({L"image/bmp", L"image/jpeg", L"image/gif", L"image/tiff", L"image/png"});
}
}  // namespace testing

}  // namespace plat::gdiplus

namespace Gdiplus {

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  // Without the background thread the caller must take the notification hooks.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    output->NotificationHook = plat::gdiplus::NotificationHook;
    output->NotificationUnhook = plat::gdiplus::NotificationUnhook;
  }
  ++plat::gdiplus::startCount;
  *token = plat::gdiplus::nextToken++;
  return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
  if (token != 0 && plat::gdiplus::startCount > 0) --plat::gdiplus::startCount;
}

namespace DllExports {

void* WINAPI GdipAlloc(size_t size) { return std::malloc(size ? size : 1); }
void WINAPI GdipFree(void* ptr) { std::free(ptr); }

GpStatus WINAPI GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (!numEncoders || !size) return InvalidParameter;
  if (!plat::gdiplus::Started()) return GdiplusNotInitialized;
  *numEncoders = (UINT)plat::gdiplus::Codecs().size();
  *size = plat::gdiplus::ListBytes();
  return Ok;
}

GpStatus WINAPI GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  using namespace plat::gdiplus;
  if (!encoders) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  if (failRead) return GenericError;
  auto& list = Codecs();
  if (numEncoders != list.size() || size < ListBytes()) return GenericError;
  BYTE* tail = reinterpret_cast<BYTE*>(encoders + list.size());
  auto put = [&](const std::wstring& s) {
    WCHAR* d = reinterpret_cast<WCHAR*>(tail);
    std::memcpy(d, s.c_str(), StringBytes(s));
    tail += StringBytes(s);
    return (const WCHAR*)d;
  };
  auto putBytes = [&](const std::vector<BYTE>& b) {
    BYTE* d = tail;
    if (!b.empty()) std::memcpy(d, b.data(), b.size());
    tail += b.size();
    return (const BYTE*)d;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const Codec& c = list[i];
    ImageCodecInfo& r = encoders[i];
    r.Clsid = c.clsid;
    r.FormatID = c.format;
    r.CodecName = put(c.name);
    r.DllName = nullptr;
    r.FormatDescription = put(c.description);
    r.FilenameExtension = put(c.extension);
    r.MimeType = put(c.mime);
    r.Flags = ImageCodecFlagsEncoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
    r.Version = 1;
    r.SigCount = c.sigCount;
    r.SigSize = c.sigSize;
  }
  // Bytes after every string, so each string stays aligned.
  for (size_t i = 0; i < list.size(); ++i) {
    encoders[i].SigPattern = putBytes(list[i].pattern);
    encoders[i].SigMask = putBytes(list[i].mask);
  }
  return Ok;
}

}  // namespace DllExports
}  // namespace Gdiplus
