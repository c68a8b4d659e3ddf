// Hostile image files for the GDI+ tests and the fuzzing corpus; see hostile_files.h.
#include "tests/support/hostile_files.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>

#include <webp/encode.h>

#include "tests/support/image_files.h"

namespace support::hostile {
namespace {

void Le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Le24(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, v);
  b.push_back(uint8_t(v >> 16));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, v);
  Le16(b, v >> 16);
}
void Text(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

// GIF data sub-blocks of at most 255 bytes, then the empty block that ends them.
void SubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
  }
  out.push_back(0);
}

// LZW codes of a 4-colour GIF, packed the way the decoder reads them: its code width grows once
// the next free entry passes the width's range, and a clear starts it over.
struct Lzw {
  static constexpr int kClear = 4, kEnd = 5;
  std::vector<uint8_t> data;
  uint64_t acc = 0;
  int accBits = 0, bits = 3, running = kEnd + 1;
  void Put(int code) {
    acc |= uint64_t(code) << accBits;
    accBits += bits;
    while (accBits >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      accBits -= 8;
    }
    if (running < 4097 && ++running > (1 << bits) && bits < 12) ++bits;
    if (code == kClear) running = kEnd + 1, bits = 3;
  }
  std::vector<uint8_t> Finish() {
    if (accBits > 0) data.push_back(uint8_t(acc));
    return data;
  }
};

void GifHeader(std::vector<uint8_t>& b, uint16_t w, uint16_t h) {
  Text(b, "GIF89a");
  Le16(b, w);
  Le16(b, h);
  b.push_back(0x81);  // a global colour table of 4 entries
  b.push_back(0);
  b.push_back(0);
  for (uint8_t c : {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}) b.push_back(c);
}

void GifFrame(std::vector<uint8_t>& b, uint16_t w, uint16_t h, bool interlaced) {
  b.push_back(',');
  Le16(b, 0);
  Le16(b, 0);
  Le16(b, w);
  Le16(b, h);
  b.push_back(interlaced ? 0x40 : 0);
}

}  // namespace

namespace {

// A size x size JPEG at libjpeg's default quality whose bytes of each row climb in steps of five.
std::vector<uint8_t> SmallJpeg(int size, bool progressive) {
  JpegOptions o;
  o.quality = 75;
  o.progressive = progressive;
  return EncodeJpeg(
      size, size,
      [](int x, int y) {
        auto at = [&](int i) { return uint32_t((size_t(x) * 3 + i) * 5 + size_t(y) * 3) & 255; };
        return 0xff000000u | at(0) << 16 | at(1) << 8 | at(2);
      },
      o);
}

}  // namespace

std::vector<uint8_t> JpegWithRepeatedScan(int repeats) {
  std::vector<uint8_t> b = SmallJpeg(64, true);
  // Segments from the start marker on: a marker with its length, and after a start of scan the
  // entropy-coded data up to the next marker that is not a stuffed byte or a restart.
  std::vector<std::pair<size_t, size_t>> scans;
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xff && b[i + 1] != 0xd9) {
    size_t end = i + 2 + (size_t(b[i + 2]) << 8 | b[i + 3]);
    if (b[i + 1] == 0xda) {
      while (end + 1 < b.size() &&
             !(b[end] == 0xff && b[end + 1] != 0 && !(b[end + 1] >= 0xd0 && b[end + 1] <= 0xd7)))
        ++end;
      scans.push_back({i, end});
    }
    i = end;
  }
  std::vector<uint8_t> scan(b.begin() + long(scans.at(1).first),
                            b.begin() + long(scans.at(1).second));
  std::vector<uint8_t> out(b.begin(), b.begin() + long(i));
  for (int k = 0; k < repeats; ++k) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), b.begin() + long(i), b.end());
  return out;
}

std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height, bool progressive) {
  std::vector<uint8_t> b = SmallJpeg(16, progressive);
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2)) {
      b[i + 5] = uint8_t(height >> 8), b[i + 6] = uint8_t(height);
      b[i + 7] = uint8_t(width >> 8), b[i + 8] = uint8_t(width);
      break;
    }
  return b;
}

std::vector<uint8_t> GifScreen(uint16_t width, uint16_t height) {
  std::vector<uint8_t> b;
  GifHeader(b, width, height);
  GifFrame(b, 1, 1, false);
  b.push_back(2);  // LZW minimum code size: 4 colours, clear 4, end 5
  Lzw lzw;
  lzw.Put(Lzw::kClear);
  lzw.Put(1);
  lzw.Put(Lzw::kEnd);
  SubBlocks(b, lzw.Finish());
  b.push_back(';');
  return b;
}

std::vector<uint8_t> GifFrameBomb(uint16_t frameWidth, uint16_t frameHeight, bool interlaced) {
  std::vector<uint8_t> b;
  GifHeader(b, 1, 1);
  GifFrame(b, frameWidth, frameHeight, interlaced);
  b.push_back(2);
  // After a clear, code k (from 1) names a run of k pixels of colour 0: the literal, then each
  // time the very entry the decoder is adding.
  Lzw lzw;
  uint64_t want = uint64_t(frameWidth) * frameHeight, have = 0;
  while (have < want) {
    lzw.Put(Lzw::kClear);
    lzw.Put(0);
    have += 1;
    for (int code = Lzw::kEnd + 1; code <= 4094 && have < want; ++code) {
      lzw.Put(code);
      have += uint64_t(code - Lzw::kEnd + 1);
    }
  }
  lzw.Put(Lzw::kEnd);
  SubBlocks(b, lzw.Finish());
  b.push_back(';');
  return b;
}

std::vector<uint8_t> AnimatedWebpCanvas(uint32_t width, uint32_t height) {
  uint8_t pixel[4] = {0, 0, 255, 255};
  uint8_t* enc = nullptr;
  size_t n = WebPEncodeLosslessBGRA(pixel, 1, 1, 4, &enc);
  std::vector<uint8_t> still(enc, enc + n);
  WebPFree(enc);
  // The still file is RIFF, size, WEBP, then its one VP8L chunk: that chunk becomes the frame.
  std::vector<uint8_t> frame(still.begin() + 12, still.end());
  std::vector<uint8_t> body;
  Text(body, "WEBP");
  Text(body, "VP8X");
  Le32(body, 10);
  body.push_back(0x12);  // animation and alpha
  Le24(body, 0);
  Le24(body, width - 1);
  Le24(body, height - 1);
  Text(body, "ANIM");
  Le32(body, 6);
  Le32(body, 0);
  Le16(body, 0);
  Text(body, "ANMF");
  Le32(body, uint32_t(16 + frame.size()));
  Le24(body, 0);
  Le24(body, 0);
  Le24(body, 0);  // frame width - 1
  Le24(body, 0);
  Le24(body, 100);
  body.push_back(0);
  body.insert(body.end(), frame.begin(), frame.end());
  if (body.size() % 2) body.push_back(0);
  std::vector<uint8_t> b;
  Text(b, "RIFF");
  Le32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<uint8_t> TiffOneStrip(uint32_t width, uint32_t height) {
  const uint8_t strip[] = {0x81, 0x00, 0x81, 0x00, 0x81, 0x00};  // PackBits: 3 runs of 128 zeros
  std::vector<uint8_t> b;
  Text(b, "II");
  Le16(b, 42);
  Le32(b, 8);
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t stripAt = 8 + 2 + 9 * 12 + 4;
  const Entry entries[] = {
      {256, 4, width}, {257, 4, height}, {258, 3, 8},
      {259, 3, 32773}, {262, 3, 1},      {273, 4, stripAt},
      {277, 3, 1},     {278, 4, height}, {279, 4, uint32_t(sizeof strip)},
  };
  Le16(b, 9);
  for (const Entry& e : entries) {
    Le16(b, e.tag);
    Le16(b, e.type);
    Le32(b, 1);
    if (e.type == 3) {
      Le16(b, e.value);
      Le16(b, 0);
    } else {
      Le32(b, e.value);
    }
  }
  Le32(b, 0);
  b.insert(b.end(), strip, strip + sizeof strip);
  return b;
}

}  // namespace support::hostile
