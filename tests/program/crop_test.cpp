// Cropping one image and writing it as JPEG. The sources are gradients (red along x, green along
// y, blue constant), so a region off by one pixel, a flipped row order or swapped channels shows
// as a large mean error even through JPEG's loss.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/gdiplus/testing.h"
#include "program_test.h"
#include "trim/trim.h"
#include "view/view.h"

namespace {

using namespace tavrin_test;

uint32_t Gradient(int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>(std::min(255, 9 * x)) << 16) |
         (static_cast<uint32_t>(std::min(255, 12 * y)) << 8) | 160u;
}

// Mean absolute error of each channel of the decoded image against the expected pixels.
std::vector<double> MeanErrors(const JpegInfo& image, const PixelFn& expected) {
  std::vector<double> sums(3, 0.0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t got = image.At(x, y), want = expected(x, y);
      for (int c = 0; c < 3; ++c) {
        int shift = 16 - 8 * c;
        sums[c] += std::abs(static_cast<int>((got >> shift) & 0xFF) -
                            static_cast<int>((want >> shift) & 0xFF));
      }
    }
  }
  for (double& s : sums) s /= static_cast<double>(image.width) * image.height;
  return sums;
}

void ExpectCloseTo(const JpegInfo& image, const PixelFn& expected, double tolerance) {
  std::vector<double> errors = MeanErrors(image, expected);
  EXPECT_LT(errors[0], tolerance) << "red";
  EXPECT_LT(errors[1], tolerance) << "green";
  EXPECT_LT(errors[2], tolerance) << "blue";
}

class Crop : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformHooks();
    gdiplus_ = std::make_unique<GdiplusSession>();
  }
  void TearDown() override { gdiplus_.reset(); }

  int CropAt(int left, int top, const std::string& save, const std::string& load, int width,
             int height) {
    viewState.cropLeft = left;
    viewState.cropTop = top;
    return CropAndSaveImage(folder_.WidePath(save).c_str(), folder_.WidePath(load).c_str(), width,
                            height);
  }

  TempFolder folder_;
  std::unique_ptr<GdiplusSession> gdiplus_;
};

TEST_F(Crop, TheRegionAtTheCropOriginLandsInTheJpeg) {
  WritePng(folder_.Path("source.png"), 29, 20, Gradient, PngKind::Rgba8);
  ASSERT_EQ(CropAt(5, 3, "out.jpg", "source.png", 24, 16), 0);
  JpegInfo out = InspectJpeg(folder_.Path("out.jpg"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.width, 24);
  EXPECT_EQ(out.height, 16);
  EXPECT_EQ(out.components, 3);
  ExpectCloseTo(
      out, [](int x, int y) { return Gradient(x + 5, y + 3); }, 5.0);
}

// CropAndSaveImage itself, checked exactly through the lossy encoding: its file must be, byte for
// byte, the one the same encoder writes for a bitmap holding exactly the expected pixels (with the
// source's resolution). A region off by a pixel, or any pixel changed, gives other bytes.
TEST_F(Crop, TheRegionIsCopiedPixelForPixel) {
  WritePng(folder_.Path("source.png"), 29, 20, Gradient, PngKind::Rgba8);
  ASSERT_EQ(CropAt(5, 3, "crop.jpg", "source.png", 24, 16), 0);
  std::wstring source = folder_.WidePath("source.png");
  Gdiplus::Bitmap original(source.c_str());
  ASSERT_EQ(original.GetLastStatus(), Gdiplus::Ok);
  Gdiplus::Bitmap expected(24, 16, PixelFormat32bppARGB);
  expected.SetResolution(original.GetHorizontalResolution(), original.GetVerticalResolution());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) expected.SetPixel(x, y, Gdiplus::Color(Gradient(x + 5, y + 3)));
  std::wstring reference = folder_.WidePath("expected.jpg");
  ASSERT_EQ(expected.Save(reference.c_str(), &jpegEncoderClsid, nullptr), Gdiplus::Ok);
  std::vector<uint8_t> crop = ReadBytes(folder_.Path("crop.jpg"));
  EXPECT_FALSE(crop.empty());
  EXPECT_TRUE(crop == ReadBytes(folder_.Path("expected.jpg")));
}

TEST_F(Crop, TheOutputCarriesTheSourceResolutionOnEachAxis) {
  struct Case {
    int dpiX, dpiY;
  };
  const Case cases[] = {{300, 300}, {300, 150}, {72, 200}};
  for (const Case& c : cases) {
    JpegOptions options;
    options.densityUnit = 1;  // dots per inch
    options.xDensity = c.dpiX;
    options.yDensity = c.dpiY;
    WriteJpeg(folder_.Path("source.jpg"), 29, 20, Gradient, options);
    ASSERT_EQ(CropAt(0, 0, "out.jpg", "source.jpg", 10, 10), 0);
    JpegInfo out = InspectJpeg(folder_.Path("out.jpg"));
    ASSERT_TRUE(out.ok);
    EXPECT_NEAR(out.dpiX, c.dpiX, 0.5) << c.dpiX << "x" << c.dpiY;
    EXPECT_NEAR(out.dpiY, c.dpiY, 0.5) << c.dpiX << "x" << c.dpiY;
  }
  // A source without a resolution counts as 96 dpi.
  WritePng(folder_.Path("plain.png"), 8, 8, Gradient, PngKind::Rgba8);
  ASSERT_EQ(CropAt(0, 0, "plain.jpg", "plain.png", 8, 8), 0);
  JpegInfo plain = InspectJpeg(folder_.Path("plain.jpg"));
  EXPECT_NEAR(plain.dpiX, 96, 0.5);
  EXPECT_NEAR(plain.dpiY, 96, 0.5);
}

// No crop written, and the result says so: an empty size, a save that fails, a source whose
// pixels fail to decode only after its header was read.
TEST_F(Crop, ACropThatCannotBeWrittenSaysSoAndKeepsTheSource) {
  WritePng(folder_.Path("source.png"), 29, 20, Gradient, PngKind::Rgba8);
  WriteJpeg(folder_.Path("whole.jpg"), 64, 48, Gradient);
  std::vector<uint8_t> cut = ReadBytes(folder_.Path("whole.jpg"));
  cut.resize(cut.size() / 2);
  WriteBytes(folder_.Path("cut.jpg"), std::string(cut.begin(), cut.end()));
  // A PNG whose header is whole but whose pixels stop half-way: it opens, and fails at the save.
  WritePng(folder_.Path("whole.png"), 64, 48, Gradient, PngKind::Rgb8);
  std::vector<uint8_t> half = ReadBytes(folder_.Path("whole.png"));
  half.resize(half.size() / 2);
  WriteBytes(folder_.Path("cut.png"), std::string(half.begin(), half.end()));
  struct Case {
    const char* source;
    const char* save;
    int width, height;
  };
  const Case cases[] = {{"source.png", "out.jpg", 0, 16},
                        {"source.png", "out.jpg", 24, 0},
                        {"source.png", "out.jpg", -1, 16},
                        {"source.png", "out.jpg", 24, -5},
                        {"source.png", "out.jpg", 0, 0},
                        {"source.png", "no/such/out.jpg", 24, 16},
                        {"cut.jpg", "out.jpg", 24, 16},
                        {"cut.png", "out.jpg", 24, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.save + ", " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const std::vector<uint8_t> before = ReadBytes(folder_.Path(c.source));
    int result = CropAt(5, 3, c.save, c.source, c.width, c.height);
    if (std::string(c.source) == "cut.jpg") {
      EXPECT_TRUE(result == CROP_NOT_SAVED || result == CROP_NOT_IMAGE) << result;
    } else {
      EXPECT_EQ(result, CROP_NOT_SAVED);
    }
    EXPECT_FALSE(Exists(folder_.Path(c.save)));
    EXPECT_EQ(ReadBytes(folder_.Path(c.source)), before);
  }
}

TEST_F(Crop, ASourceThatIsNoImageGivesMinusOneAndWritesNothing) {
  WriteBytes(folder_.Path("notes.txt"), "these are not pixels\n");
  WriteBytes(folder_.Path("empty.jpg"), "");
  WriteBytes(folder_.Path("fake.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  const char* sources[] = {"notes.txt", "empty.jpg", "fake.png", "missing.jpg", ""};
  for (const char* source : sources) {
    EXPECT_EQ(CropAt(0, 0, "out.jpg", source, 4, 4), CROP_NOT_IMAGE) << source;
    EXPECT_FALSE(Exists(folder_.Path("out.jpg"))) << source;
  }
  EXPECT_EQ(ReadText(folder_.Path("notes.txt")), "these are not pixels\n");
}

TEST_F(Crop, APngNamedFileIsRewrittenAsJpegWithoutAlpha) {
  // Half transparent, half opaque: the JPEG keeps colour channels only.
  WritePng(
      folder_.Path("photo.png"), 16, 12,
      [](int x, int y) { return x < 8 ? (Gradient(x, y) & 0x00FFFFFFu) : Gradient(x, y); },
      PngKind::Rgba8);
  ASSERT_EQ(CropAt(0, 0, "trimmed.png", "photo.png", 16, 12), 0);
  const std::vector<uint8_t> bytes = ReadBytes(folder_.Path("trimmed.png"));
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3),
            (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
  JpegInfo out = InspectJpeg(folder_.Path("trimmed.png"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.components, 3);
  EXPECT_EQ(out.width, 16);
  EXPECT_EQ(out.height, 12);
}

// The result tells a region that reaches past the source (on either axis) from one that fits.
TEST_F(Crop, ARegionBeyondASmallerSourceHasTheRequestedSizeBlackBeyond) {
  WritePng(folder_.Path("small.png"), 16, 12, Gradient, PngKind::Rgba8);
  ASSERT_EQ(CropAt(8, 6, "out.jpg", "small.png", 32, 24), CROP_PADDED);
  JpegInfo out = InspectJpeg(folder_.Path("out.jpg"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.width, 32);
  EXPECT_EQ(out.height, 24);
  // Where the source reaches, its pixels are there (well inside, away from the open edge); far
  // beyond it, black.
  uint32_t got = out.At(2, 2), want = Gradient(10, 8);
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF),
                16)
        << shift;
    EXPECT_LT(static_cast<int>((out.At(28, 20) >> shift) & 0xFF), 16) << shift;
  }
  EXPECT_EQ(CropAt(8, 6, "out.jpg", "small.png", 9, 6), CROP_PADDED) << "one column too many";
  EXPECT_EQ(CropAt(8, 6, "out.jpg", "small.png", 8, 7), CROP_PADDED) << "one row too many";
  EXPECT_EQ(CropAt(8, 6, "out.jpg", "small.png", 8, 6), CROP_SAVED) << "to the last pixel";
}

TEST_F(Crop, AnOrientationTagIsNeitherAppliedNorCarriedOver) {
  JpegOptions options;
  options.densityUnit = 1, options.xDensity = options.yDensity = 96;
  // Orientation 6, "rotate 90" for viewers; the pixels are stored unrotated.
  options.app1 = ExifBlock(false, 0, 0, 0, 0, 0, 6);
  WriteJpeg(folder_.Path("rotated.jpg"), 29, 20, Gradient, options);
  ASSERT_TRUE(InspectJpeg(folder_.Path("rotated.jpg")).exif);
  ASSERT_EQ(CropAt(5, 3, "out.jpg", "rotated.jpg", 24, 16), 0);
  JpegInfo out = InspectJpeg(folder_.Path("out.jpg"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.width, 24);
  EXPECT_EQ(out.height, 16);
  EXPECT_FALSE(out.exif);
  ExpectCloseTo(
      out, [](int x, int y) { return Gradient(x + 5, y + 3); }, 6.0);
}

// The crop of a JPEG is what libjpeg-turbo's own tools make of it: djpeg, the exact crop of its
// pixels, cjpeg -quality 75 give the same codestream, byte for byte (the JFIF header alone
// differs: cjpeg writes no resolution, the crop its source's). Whichever way the crop was decoded
// (a baseline file's rows skipped, a progressive file's scans read first) and saved: its rows
// streamed to the encoder from one decoding thread, or from three taking strips in turn (the
// layer's way from a quarter megapixel on, here also with strips far lower than its own), or
// decoded whole before the encoding (small crops).
TEST_F(Crop, TheJpegIsWhatDjpegExactCropAndCjpegWrite) {
  auto photo = [](int x, int y) {
    uint32_t r = uint32_t(128 + 100 * std::sin(x / 23.0 + y / 41.0)),
             g = uint32_t((x * 5 + y * 3) & 255);
    uint32_t b = uint32_t(128 + 90 * std::cos((x - y) / 17.0));
    return 0xFF000000u | r << 16 | g << 8 | b;
  };
  auto run = [&](const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0)
        << command << " (./dev test installs libjpeg-turbo-progs)";
  };
  // After the JFIF header, which holds the density.
  auto codestream = [](std::vector<uint8_t> b) {
    if (b.size() > 6 && b[2] == 0xFF && b[3] == 0xE0)
      b.erase(b.begin(), b.begin() + 4 + (b[4] << 8 | b[5]));
    return b;
  };
  struct Case {
    int w, h;
    bool progressive;
  } cases[] = {{700, 500, false}, {700, 500, true}, {170, 130, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.progressive ? " progressive" : ""));
    JpegOptions options;
    options.quality = 92;
    options.progressive = c.progressive;
    options.densityUnit = 1, options.xDensity = options.yDensity = 300;
    WriteJpeg(folder_.Path("source.jpg"), c.w, c.h, photo, options);
    const int left = 37, top = 21, width = c.w - 60, height = c.h - 40;

    run("djpeg -outfile '" + folder_.Path("source.ppm") + "' '" + folder_.Path("source.jpg") + "'");
    std::vector<uint8_t> ppm = ReadBytes(folder_.Path("source.ppm"));
    std::string head = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
    std::string cut = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = top; y < top + height; ++y) {
      auto row = ppm.begin() + long(head.size() + (size_t(y) * c.w + left) * 3);
      cut.append(row, row + long(width) * 3);
    }
    WriteBytes(folder_.Path("crop.ppm"), cut);
    run("cjpeg -quality 75 -outfile '" + folder_.Path("reference.jpg") + "' '" +
        folder_.Path("crop.ppm") + "'");

    std::vector<uint8_t> reference = codestream(ReadBytes(folder_.Path("reference.jpg")));
    struct Decode {
      const char* name;
      int decoders, stripRows;
    } decodes[] = {{"the layer's own", 0, 0},
                   {"three threads, strips of 48", 3, 48},
                   {"one thread", 1, 0}};
    for (const Decode& d : decodes) {
      SCOPED_TRACE(d.name);
      if (d.decoders)
        plat::gdiplus::testing::SetRegionDecoders(d.decoders, d.stripRows ? d.stripRows : 256, 1);
      ASSERT_EQ(CropAt(left, top, "crop.jpg", "source.jpg", width, height), 0);
      plat::gdiplus::testing::ResetPipelineMinPixels();
      std::vector<uint8_t> ours = codestream(ReadBytes(folder_.Path("crop.jpg")));
      ASSERT_GT(ours.size(), 1000u);
      EXPECT_TRUE(ours == reference) << "the codestreams differ";
    }
  }
}

}  // namespace
