// A JPEG region drawn onto a bitmap is decoded only when its pixels are wanted; the save decodes
// it on a second thread while it encodes. The file must be the one the plain order writes (decode
// at the drawing, then encode), to the byte, and every other look at the bitmap must find the
// region there, in the order the drawings were made.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/layer/pixels.h"
#include "platform/base/testing.h"
#include "tests/platform/gdiplus/gdiplus_fixture.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

const CLSID kJpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Smooth with some detail: large enough (over a megapixel) for the save to use its second thread.
uint32_t Photo(int x, int y) {
  uint32_t r = (x * 7 + y / 3) & 0xFF, g = (y * 5 + x / 4) & 0xFF, b = ((x ^ y) * 3) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// A baseline JPEG whose header reads but whose first component names a quantisation table the
// file never defines: it opens (only its header is read then), and every region of it fails to
// decode.
void WriteJpegWhoseRowsFail(const std::string& path, int w, int h) {
  WriteJpeg(path, w, h, Photo);
  std::vector<uint8_t> b = ReadBytes(path);
  for (size_t i = 2; i + 12 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 12] = 3;  // after the length, precision, height, width, count, id and sampling
      break;
    }
  }
  WriteBytes(path, b);
}

struct Region {
  int left, top, w, h;
};

class GdiplusPipelineTest : public GdiplusTest {
 protected:
  void TearDown() override {
    plat::gdiplus::testing::ResetPipelineMinPixels();
    GdiplusTest::TearDown();
  }
  // The program's crop: the region at (left, top) drawn into a new bitmap, the source released,
  // the bitmap saved. before(out) runs between the drawing and the save.
  std::vector<uint8_t> Crop(const std::string& source, int left, int top, int w, int h,
                            const std::function<void(Bitmap*)>& before = {}) {
    Bitmap* src = new Bitmap(WPath(source).c_str(), FALSE);
    EXPECT_EQ(src->GetLastStatus(), Ok);
    Bitmap* out = new Bitmap(w, h, PixelFormat32bppARGB);
    out->SetResolution(src->GetHorizontalResolution(), src->GetVerticalResolution());
    Graphics* g = Graphics::FromImage(out);
    EXPECT_EQ(g->DrawImage(src, 0, 0, left, top, w, h, UnitPixel), Ok);
    delete src;
    if (before) before(out);
    std::string saved = Path("out.jpg");
    EXPECT_EQ(out->Save(plat::base::FromUtf8(saved).c_str(), &kJpeg, nullptr), Ok);
    delete g;
    delete out;
    return ReadBytes(saved);
  }
};

TEST_F(GdiplusPipelineTest, TheSaveWritesWhatThePlainOrderWrites) {
  WriteJpeg(Path("photo.jpg"), 1600, 1200, Photo);
  // Inside, reaching past the right and bottom edges, and the whole width (decoded in place).
  for (Region r :
       {Region{37, 21, 1500, 1100}, Region{300, 400, 1500, 1000}, Region{0, 8, 1600, 1190}}) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
    std::vector<uint8_t> pipelined = Crop("photo.jpg", r.left, r.top, r.w, r.h);
    // A look at one pixel decodes the region before the save, which then only encodes.
    std::vector<uint8_t> plain = Crop("photo.jpg", r.left, r.top, r.w, r.h, [](Bitmap* out) {
      Color c;
      EXPECT_EQ(out->GetPixel(0, 0, &c), Ok);
    });
    ASSERT_FALSE(pipelined.empty());
    EXPECT_TRUE(pipelined == plain) << "the files differ";
  }
}

// A baseline JPEG's region decoded by strips on two or three threads, each skipping the others'
// strips, gives the rows one decode gives: every sampling, gray and CMYK, strips of whole and of
// broken row groups, a region inside, one reaching past every edge, one from the top row.
TEST_F(GdiplusPipelineTest, ARegionDecodedByStripsOnSeveralThreadsWritesWhatOneDecodeWrites) {
  plat::gdiplus::testing::SetPipelineMinPixels(1);
  JpegOptions s420, s422, s444, s12, gray, cmyk;
  s422.vSamp = 1;
  s444.hSamp = s444.vSamp = 1;
  s12.hSamp = 1;
  gray.grayscale = true;
  cmyk.adobeCmyk = true;
  struct Kind {
    const char* name;
    JpegOptions o;
  } kinds[] = {{"4:2:0", s420}, {"4:2:2", s422}, {"4:4:4", s444},
               {"4:4:0", s12},  {"gray", gray},  {"cmyk", cmyk}};
  struct Split {
    int decoders, rows;
  } splits[] = {{2, 16}, {2, 40}, {3, 24}, {3, 256}};
  for (const Kind& k : kinds) {
    WriteJpeg(Path("photo.jpg"), 701, 531, Photo, k.o);
    for (Region r : {Region{37, 21, 600, 480}, Region{-5, -3, 720, 540}, Region{0, 0, 701, 99}}) {
      plat::gdiplus::testing::SetRegionDecoders(1, 16, 1);
      std::vector<uint8_t> plain = Crop("photo.jpg", r.left, r.top, r.w, r.h, [](Bitmap* out) {
        Color c;
        EXPECT_EQ(out->GetPixel(0, 0, &c), Ok);
      });
      ASSERT_FALSE(plain.empty());
      for (Split sp : splits) {
        SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(r.left) + "," +
                     std::to_string(r.top) + ", " + std::to_string(sp.decoders) + " threads, " +
                     std::to_string(sp.rows) + " rows a strip");
        plat::gdiplus::testing::SetRegionDecoders(sp.decoders, sp.rows, 1);
        EXPECT_TRUE(Crop("photo.jpg", r.left, r.top, r.w, r.h) == plain) << "the files differ";
      }
    }
  }
}

// A file cut short fails the save of a region decoded by strips wherever the cut lies: in a
// strip of any of the threads, or below the region, which only the last strip's decode reads.
// Nothing is written.
TEST_F(GdiplusPipelineTest, ARegionDecodedByStripsOfAFileCutShortSavesNothing) {
  plat::gdiplus::testing::SetPipelineMinPixels(1);
  WriteJpeg(Path("photo.jpg"), 701, 531, Photo);
  std::vector<uint8_t> whole = ReadBytes(Path("photo.jpg"));
  for (int decoders : {1, 3}) {
    plat::gdiplus::testing::SetRegionDecoders(decoders, 48, 1);
    for (size_t keep :
         {whole.size() / 3, whole.size() / 2, whole.size() * 9 / 10, whole.size() - 4}) {
      SCOPED_TRACE(std::to_string(decoders) + " threads, " + std::to_string(keep) + " bytes");
      WriteBytes(Path("cut.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
      Bitmap* src = new Bitmap(WPath("cut.jpg").c_str(), FALSE);
      ASSERT_EQ(src->GetLastStatus(), Ok);
      Bitmap out(600, 480, PixelFormat32bppARGB);
      Graphics g(&out);
      ASSERT_EQ(g.DrawImage(src, 0, 0, 37, 21, 600, 480, UnitPixel), Ok);  // put off
      delete src;
      std::remove(Path("crop.jpg").c_str());
      EXPECT_NE(out.Save(WPath("crop.jpg").c_str(), &kJpeg, nullptr), Ok);
      EXPECT_FALSE(Exists(Path("crop.jpg")));
    }
  }
}

// Small regions take the second thread too once its threshold is lowered (as fuzzing does): ones
// reaching past every edge, where rows above and below the region are there from the start, a
// single row, and heights that are no whole number of the encoder's bands.
TEST_F(GdiplusPipelineTest, SmallRegionsOnTheSecondThreadWriteWhatThePlainOrderWrites) {
  plat::gdiplus::testing::SetPipelineMinPixels(1);
  WriteJpeg(Path("small.jpg"), 100, 70, Photo);
  for (Region r : {Region{-20, -13, 60, 50}, Region{50, 40, 80, 60}, Region{0, 0, 100, 70},
                   Region{10, 69, 30, 1}, Region{-5, 3, 110, 21}}) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
    std::vector<uint8_t> pipelined = Crop("small.jpg", r.left, r.top, r.w, r.h);
    std::vector<uint8_t> plain = Crop("small.jpg", r.left, r.top, r.w, r.h, [](Bitmap* out) {
      Color c;
      EXPECT_EQ(out->GetPixel(0, 0, &c), Ok);
    });
    ASSERT_FALSE(pipelined.empty());
    EXPECT_TRUE(pipelined == plain) << "the files differ";
  }
}

// The drawing cannot know yet, so whatever next decodes the region reports its failure: the
// save (on either of its paths), a look at a pixel, or the next drawing, which is still made. The
// save writes nothing then, and leaves what was at its target: its caller learns, as from a
// failed drawing, that the picture is not whole.
TEST_F(GdiplusPipelineTest, ARegionThatFailsToDecodeIsReportedByWhatDecodesIt) {
  // The whole of source into a new bitmap of its size, the source released.
  auto drawn = [&](const std::string& source, int w, int h) {
    Bitmap src(WPath(source).c_str(), FALSE);
    EXPECT_EQ(src.GetLastStatus(), Ok);
    auto out = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    Graphics g(out.get());
    EXPECT_EQ(g.DrawImage(&src, 0, 0, 0, 0, w, h, UnitPixel), Ok);  // put off
    return out;
  };
  struct Size {
    int w, h;
  };
  for (Size z : {Size{64, 48}, Size{1100, 1000}}) {  // one region each side of the second thread
    SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
    WriteJpegWhoseRowsFail(Path("broken.jpg"), z.w, z.h);
    EXPECT_EQ(drawn("broken.jpg", z.w, z.h)->Save(WPath("crop.jpg").c_str(), &kJpeg, nullptr),
              GenericError);
    EXPECT_FALSE(Exists(Path("crop.jpg")));
    WriteBytes(Path("kept.jpg"), "what was there");
    EXPECT_EQ(drawn("broken.jpg", z.w, z.h)->Save(WPath("kept.jpg").c_str(), &kJpeg, nullptr),
              GenericError);
    EXPECT_EQ(ReadText(Path("kept.jpg")), "what was there");
    std::vector<std::string> names;  // no temporary file is left either
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
        names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"broken.jpg", "kept.jpg"}));
  }

  WriteJpegWhoseRowsFail(Path("broken.jpg"), 64, 48);
  Color c;
  EXPECT_EQ(drawn("broken.jpg", 64, 48)->GetPixel(0, 0, &c), GenericError);
  Bitmap* src = new Bitmap(WPath("broken.jpg").c_str(), FALSE);
  Bitmap red(4, 4, PixelFormat32bppARGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) red.SetPixel(x, y, Color(255, 255, 0, 0));
  Bitmap out(64, 48, PixelFormat32bppARGB);
  Graphics g(&out);
  ASSERT_EQ(g.DrawImage(src, 0, 0, 0, 0, 64, 48, UnitPixel), Ok);
  delete src;
  EXPECT_EQ(g.DrawImage(&red, 2, 2, 4, 4), GenericError);
  ASSERT_EQ(out.GetPixel(3, 3, &c), Ok);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
}

TEST_F(GdiplusPipelineTest, EveryLookAtTheBitmapFindsTheRegion) {
  WriteJpeg(Path("blocks.jpg"), 48, 32, Blocks);
  Bitmap* src = new Bitmap(WPath("blocks.jpg").c_str(), FALSE);
  Bitmap out(32, 16, PixelFormat32bppARGB);
  Graphics* g = Graphics::FromImage(&out);
  ASSERT_EQ(g->DrawImage(src, 0, 0, 16, 16, 32, 16, UnitPixel), Ok);  // white and black blocks
  delete src;  // the bitmap keeps what it needs
  Color c;
  ASSERT_EQ(out.GetPixel(4, 8, &c), Ok);
  EXPECT_GT(c.GetR(), 200);  // white
  ASSERT_EQ(out.GetPixel(28, 8, &c), Ok);
  EXPECT_LT(c.GetR(), 60);  // black
  EXPECT_EQ(c.GetA(), 255);
  delete g;

  // A later drawing lands over the region, not under it.
  Bitmap* again = new Bitmap(WPath("blocks.jpg").c_str(), FALSE);
  Bitmap red(4, 4, PixelFormat32bppARGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) red.SetPixel(x, y, Color(255, 255, 0, 0));
  Bitmap second(32, 16, PixelFormat32bppARGB);
  Graphics* h = Graphics::FromImage(&second);
  ASSERT_EQ(h->DrawImage(again, 0, 0, 16, 16, 32, 16, UnitPixel), Ok);
  ASSERT_EQ(h->DrawImage(&red, 2, 2, 4, 4), Ok);
  delete again;
  ASSERT_EQ(second.GetPixel(3, 3, &c), Ok);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  ASSERT_EQ(second.GetPixel(8, 8, &c), Ok);
  EXPECT_GT(c.GetG(), 200);  // still the white block beside it
  delete h;
}

// A save that streams the region leaves it put off: a look at the bitmap afterwards, a drawing of
// it elsewhere and a second save still find the region there.
TEST_F(GdiplusPipelineTest, ABitmapSavedBeforeAnyLookStillHoldsTheRegion) {
  WriteJpeg(Path("photo.jpg"), 1600, 1200, Photo);
  Bitmap* src = new Bitmap(WPath("photo.jpg").c_str(), FALSE);
  Bitmap out(1200, 1000, PixelFormat32bppARGB);
  Graphics* g = Graphics::FromImage(&out);
  ASSERT_EQ(g->DrawImage(src, 0, 0, 300, 100, 1200, 1000, UnitPixel), Ok);
  delete src;
  ASSERT_EQ(out.Save(WPath("first.jpg").c_str(), &kJpeg, nullptr), Ok);
  ASSERT_EQ(out.Save(WPath("second.jpg").c_str(), &kJpeg, nullptr), Ok);
  EXPECT_TRUE(ReadBytes(Path("first.jpg")) == ReadBytes(Path("second.jpg")));
  Bitmap copy(1200, 1000, PixelFormat32bppARGB);
  Graphics* h = Graphics::FromImage(&copy);
  ASSERT_EQ(h->DrawImage(&out, 0, 0, 1200, 1000), Ok);
  Bitmap whole(WPath("photo.jpg").c_str(), FALSE);
  for (auto [x, y] : {std::pair{0, 0}, {1199, 999}, {600, 17}}) {
    Color want, got, drawn;
    ASSERT_EQ(whole.GetPixel(300 + x, 100 + y, &want), Ok);
    ASSERT_EQ(out.GetPixel(x, y, &got), Ok);
    ASSERT_EQ(copy.GetPixel(x, y, &drawn), Ok);
    EXPECT_EQ(got.GetValue(), want.GetValue()) << x << "," << y;
    EXPECT_EQ(drawn.GetValue(), want.GetValue()) << x << "," << y;
  }
  delete h;
  delete g;
}

// Every format's region takes the save's second thread as a JPEG's does, whether its rows come
// in order (the encoder follows them, strip by strip, and the bitmap's store is never written)
// or in passes (interlaced files, decoded into the store).
TEST_F(GdiplusPipelineTest, EveryFormatOnTheSecondThreadWritesWhatThePlainOrderWrites) {
  plat::gdiplus::testing::SetPipelineMinPixels(1);
  JpegOptions progressive;
  progressive.progressive = true;
  TiffOptions strips;
  strips.rowsPerStrip = 5;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
  } cases[] = {
      {"jpeg progressive",
       [&](const std::string& p) { WriteJpeg(p, 120, 90, Photo, progressive); }},
      {"png", [](const std::string& p) { WritePng(p, 120, 90, Photo, PngKind::Rgb8); }},
      {"png interlaced",
       [](const std::string& p) { WritePng(p, 120, 90, Photo, PngKind::Rgba8, true); }},
      {"gif", [](const std::string& p) { WriteGif(p, 120, 90, Blocks, false); }},
      {"tiff", [&](const std::string& p) { WriteTiff(p, 120, 90, Photo, strips); }},
      {"bmp", [](const std::string& p) { WriteBmp(p, 120, 90, Photo, 24, false); }},
      {"webp", [](const std::string& p) { WriteWebp(p, 120, 90, Photo, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(Path("source"));
    for (Region r : {Region{9, 7, 100, 70}, Region{-6, -4, 130, 100}}) {
      std::vector<uint8_t> plain = Crop("source", r.left, r.top, r.w, r.h, [](Bitmap* out) {
        Color px;
        EXPECT_EQ(out->GetPixel(0, 0, &px), Ok);
      });
      // The rows handed to the encoder in strips of the layer's height (here one), and of 7.
      for (int strip : {0, 7}) {
        plat::gdiplus::testing::SetStripRows(strip);
        std::vector<uint8_t> pipelined = Crop("source", r.left, r.top, r.w, r.h);
        ASSERT_FALSE(pipelined.empty());
        EXPECT_TRUE(pipelined == plain)
            << "the files differ at " << r.left << "," << r.top << ", strips of " << strip;
      }
    }
  }
}

// A new bitmap may get the store of the last one freed, pixels and all: it must still be
// transparent black wherever no region lands, and where a region's decode did not come.
TEST_F(GdiplusPipelineTest, AStoreKeptFromAnEarlierBitmapShowsNothingOfIt) {
  constexpr int kSide = 1024;  // big enough to be a mapping of its own, and kept
  WriteJpeg(Path("photo.jpg"), 300, 200, Photo);
  WriteJpegWhoseRowsFail(Path("broken.jpg"), 300, 200);
  Bitmap red(4, 4, PixelFormat32bppARGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) red.SetPixel(x, y, Color(255, 255, 0, 0));
  // Each time: a red bitmap freed, then a new one of its size, drawn on (or not) and looked at.
  auto fresh = [&](const char* source, Status drawn) {
    plat::base::ReleaseKeptPixelMemory();
    {
      Bitmap old(kSide, kSide, PixelFormat32bppARGB);
      Graphics(&old).DrawImage(&red, 0, 0, kSide, kSide);
    }
    EXPECT_GT(plat::base::testing::KeptPixelBytes(), 0u);
    auto b = std::make_unique<Bitmap>(kSide, kSide, PixelFormat32bppARGB);
    EXPECT_EQ(plat::base::testing::KeptPixelBytes(), 0u);  // the red one's store, reused
    if (source) {
      Bitmap src(WPath(source).c_str());
      Graphics g(b.get());
      EXPECT_EQ(g.DrawImage(&src, 0, 0, 10, 10, 300, 200, UnitPixel), Ok);  // put off
    }
    Color c;
    EXPECT_EQ(b->GetPixel(0, 0, &c), drawn);
    return b;
  };
  auto expectBlackBut = [&](Bitmap& b, int w, int h) {
    for (int y = 0; y < kSide; y += 7)
      for (int x = 0; x < kSide; x += 7) {
        Color c;
        ASSERT_EQ(b.GetPixel(x, y, &c), Ok);
        if (x < w && y < h) ASSERT_EQ(c.GetA(), 255) << x << "," << y;
        else ASSERT_EQ(c.GetValue(), 0u) << x << "," << y;
      }
  };
  expectBlackBut(*fresh(nullptr, Ok), 0, 0);
  // The region is decoded on the second thread by the save, or settled by a look.
  expectBlackBut(*fresh("photo.jpg", Ok), 290, 190);
  plat::gdiplus::testing::SetPipelineMinPixels(1);
  std::unique_ptr<Bitmap> pending;
  {
    plat::base::ReleaseKeptPixelMemory();
    {
      Bitmap old(kSide, kSide, PixelFormat32bppARGB);
      Graphics(&old).DrawImage(&red, 0, 0, kSide, kSide);
    }
    pending = std::make_unique<Bitmap>(kSide, kSide, PixelFormat32bppARGB);
    Bitmap src(WPath("photo.jpg").c_str());
    Graphics(pending.get()).DrawImage(&src, 0, 0, 10, 10, 300, 200, UnitPixel);
    ASSERT_EQ(pending->Save(WPath("crop.jpg").c_str(), &kJpeg, nullptr), Ok);
  }
  expectBlackBut(*pending, 290, 190);
  // A region that fails to decode leaves nothing of the old store either.
  expectBlackBut(*fresh("broken.jpg", GenericError), 0, 0);
}

}  // namespace
