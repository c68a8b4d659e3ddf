// Saving as JPEG, and the whole crop-and-save sequence as the program makes it.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

const CLSID kJpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const CLSID kPng = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const CLSID kUnknown = {0x12345678,
                        0x1a04,
                        0x11d3,
                        {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

class GdiplusSaveTest : public GdiplusTest {
 protected:
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The program's crop and save of one file, call for call.
int CropAndSave(const std::wstring& save, const std::wstring& load, int w, int h, int left,
                int top) {
  Bitmap* src = new Bitmap(load.c_str(), FALSE);
  if (!src) return -1;
  if (src->GetLastStatus() != Ok) {
    delete src;
    return -1;
  }
  REAL hr = src->GetHorizontalResolution();
  REAL vr = src->GetVerticalResolution();
  Bitmap* out = new Bitmap(w, h, PixelFormat32bppARGB);
  out->SetResolution(hr, vr);
  Graphics* g = Graphics::FromImage(out);
  g->DrawImage(src, 0, 0, left, top, w, h, UnitPixel);
  delete src;
  out->Save(save.c_str(), &kJpeg, nullptr);
  delete out;  // the image goes before its context, as in the program
  delete g;
  return 0;
}

// First luminance quantiser of the file (8 at quality 75, from the standard table's 16).
int FirstQuantiser(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  for (size_t i = 2; i + 5 < b.size(); ++i)
    if (b[i] == 0xff && b[i + 1] == 0xdb) return b[i + 5];
  return -1;
}

TEST_F(GdiplusSaveTest, CropAndSaveWritesTheRegionWithResolutionAndNothingElse) {
  // 96 x 64 blocks at 300 x 150 dpi, with an EXIF block (orientation 6).
  JpegOptions o;
  o.quality = 98;
  o.densityUnit = 1, o.xDensity = 300, o.yDensity = 150;
  o.app1 = ExifBlock(true, 300, 1, 150, 1, 2, 6);
  PixelFn src = [](int x, int y) { return Blocks(x, y); };
  WriteJpeg(Path("backup.jpg"), 96, 64, src, o);
  std::vector<uint8_t> before = ReadBytes(Path("backup.jpg"));

  ASSERT_EQ(0, CropAndSave(WPath("photo.png"), WPath("backup.jpg"), 48, 32, 16, 16));
  EXPECT_EQ(before, ReadBytes(Path("backup.jpg")));  // the source is untouched
  JpegInfo j = InspectJpeg(Path("photo.png"));       // JPEG whatever the name says
  ASSERT_TRUE(j.ok);
  EXPECT_EQ(48, j.width);
  EXPECT_EQ(32, j.height);
  EXPECT_EQ(3, j.components);
  EXPECT_EQ(2, j.hSamp);  // 4:2:0
  EXPECT_EQ(2, j.vSamp);
  EXPECT_TRUE(j.jfif);
  EXPECT_EQ(1, j.densityUnit);
  EXPECT_EQ(300, j.xDensity);
  EXPECT_EQ(150, j.yDensity);
  for (int m : j.markers)
    EXPECT_TRUE(m == 0xe0 || m < 0xe1 || m > 0xef) << std::hex << m;  // no APPn but JFIF
  EXPECT_EQ(8, FirstQuantiser(Path("photo.png")));                    // quality 75
  // The blocks, shifted by the crop origin (block edges fall mid-way in the output).
  for (int y = 0; y < 32; y += 16)
    for (int x = 0; x < 48; x += 16)
      EXPECT_TRUE(Near(Blocks(16 + x + 8, 16 + y + 8), j.At(x + 8, y + 8), 16)) << x << "," << y;
  EXPECT_EQ(std::vector<std::string>({"backup.jpg", "photo.png"}), Entries());
}

TEST_F(GdiplusSaveTest, CropAndSaveFailures) {
  WriteBytes(Path("notes.txt"), "hi\n");
  EXPECT_EQ(-1, CropAndSave(WPath("out.jpg"), WPath("notes.txt"), 4, 4, 0, 0));
  EXPECT_EQ(-1, CropAndSave(WPath("out.jpg"), WPath("missing.jpg"), 4, 4, 0, 0));
  WritePng(Path("a.png"), 7, 5, Distinct, PngKind::Rgb8);
  std::vector<uint8_t> before = ReadBytes(Path("a.png"));
  for (auto wh : {std::pair<int, int>{0, 5}, {5, 0}, {-3, 5}}) {
    EXPECT_EQ(0, CropAndSave(WPath("out.jpg"), WPath("a.png"), wh.first, wh.second, 0, 0));
    EXPECT_FALSE(Exists(Path("out.jpg")));
  }
  EXPECT_EQ(before, ReadBytes(Path("a.png")));
  EXPECT_EQ(std::vector<std::string>({"a.png", "notes.txt"}), Entries());
}

TEST_F(GdiplusSaveTest, AlphaIsDroppedAndUncoveredPixelsAreBlack) {
  // 32 x 16: left half opaque red, right half red at alpha 0x40; the region reaches 16 px past
  // the right edge and 8 past the bottom.
  PixelFn px = [](int x, int) { return x < 16 ? 0xffff0000u : 0x40ff0000u; };
  WritePng(Path("a.png"), 32, 16, px, PngKind::Rgba8);
  ASSERT_EQ(0, CropAndSave(WPath("out.jpg"), WPath("a.png"), 48, 24, 0, 0));
  JpegInfo j = InspectJpeg(Path("out.jpg"));
  ASSERT_TRUE(j.ok);
  EXPECT_EQ(48, j.width);
  EXPECT_EQ(24, j.height);
  EXPECT_EQ(3, j.components);
  EXPECT_TRUE(Near(0xffff0000, j.At(4, 4), 16));
  EXPECT_TRUE(Near(0xffff0000, j.At(20, 4), 16));  // colour kept as stored, not faded
  EXPECT_TRUE(Near(0xff000000, j.At(44, 4), 16));  // past the right edge
  EXPECT_TRUE(Near(0xff000000, j.At(4, 22), 16));  // past the bottom edge
}

// The crop is drawn with the default compositing mode, source over, onto a new 32-bit ARGB bitmap
// (transparent black), as documented for Graphics::DrawImage and CompositingModeSourceOver: a
// fully transparent source pixel leaves the destination transparent black, whatever colour it
// hides, so the JPEG is black there; a partly transparent one over transparent black keeps its
// own colour at its own alpha, and the JPEG shows that colour.
TEST_F(GdiplusSaveTest, FullyTransparentPixelsStayTransparentBlackInTheCrop) {
  // 48 x 16: white hidden under alpha 0, red at alpha 0x40, opaque green, 16 columns each.
  PixelFn px = [](int x, int) { return x < 16 ? 0x00ffffffu : x < 32 ? 0x40ff0000u : 0xff00ff00u; };
  for (PngKind kind : {PngKind::Rgba8, PngKind::Rgba16}) {
    SCOPED_TRACE(kind == PngKind::Rgba8 ? "8-bit" : "16-bit");
    WritePng(Path("a.png"), 48, 16, px, kind);
    Bitmap src(WPath("a.png").c_str());
    Bitmap out(48, 16, PixelFormat32bppARGB);
    out.SetResolution(src.GetHorizontalResolution(), src.GetVerticalResolution());
    Graphics g(&out);
    ASSERT_EQ(Ok, g.DrawImage(&src, 0, 0, 0, 0, 48, 16, UnitPixel));
    Color c;
    out.GetPixel(3, 3, &c);
    EXPECT_EQ(0x00000000u, c.GetValue());
    out.GetPixel(20, 3, &c);
    EXPECT_EQ(0x40ff0000u, c.GetValue());
    out.GetPixel(40, 3, &c);
    EXPECT_EQ(0xff00ff00u, c.GetValue());

    ASSERT_EQ(0, CropAndSave(WPath("out.jpg"), WPath("a.png"), 48, 16, 0, 0));
    JpegInfo j = InspectJpeg(Path("out.jpg"));
    ASSERT_TRUE(j.ok);
    EXPECT_TRUE(Near(0xff000000, j.At(6, 8), 16)) << std::hex << j.At(6, 8);
    EXPECT_TRUE(Near(0xffff0000, j.At(24, 8), 16)) << std::hex << j.At(24, 8);
    EXPECT_TRUE(Near(0xff00ff00, j.At(42, 8), 16)) << std::hex << j.At(42, 8);
  }
}

TEST_F(GdiplusSaveTest, EncoderChoiceAndQuality) {
  Bitmap b(32, 32, PixelFormat32bppRGB);
  EXPECT_EQ(NotImplemented, b.Save(WPath("a.png").c_str(), &kPng));
  EXPECT_NE(Ok, b.Save(WPath("b.jpg").c_str(), &kUnknown));
  EXPECT_EQ(InvalidParameter, b.Save(WPath("c.jpg").c_str(), nullptr));
  EXPECT_TRUE(Entries().empty());

  struct Case {
    LONG quality;
    Status status;
    int q0;
  } cases[] = {{90, Ok, 3}, {100, Ok, 1}, {101, InvalidParameter, -1}, {-1, InvalidParameter, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    EncoderParameters params;
    LONG q = c.quality;
    params.Count = 1;
    params.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &q};
    std::remove(Path("q.jpg").c_str());
    EXPECT_EQ(c.status, b.Save(WPath("q.jpg").c_str(), &kJpeg, &params));
    EXPECT_EQ(c.q0, FirstQuantiser(Path("q.jpg")));
  }
  EXPECT_EQ(Ok, b.Save(WPath("q.jpg").c_str(), &kJpeg));
  EXPECT_EQ(8, FirstQuantiser(Path("q.jpg")));
}

TEST_F(GdiplusSaveTest, FailedSaveLeavesNoFileAndReplacingWorks) {
  Bitmap b(16, 16, PixelFormat32bppRGB);
  EXPECT_NE(Ok, b.Save(WPath("no such folder/a.jpg").c_str(), &kJpeg));
  // The target is a folder: the rename fails and the temporary file goes again.
  ASSERT_EQ(0, mkdir(Path("taken").c_str(), 0755));
  EXPECT_NE(Ok, b.Save(WPath("taken").c_str(), &kJpeg));
  EXPECT_EQ(std::vector<std::string>({"taken"}), Entries());
  // An existing file is replaced whole.
  WriteBytes(Path("old.jpg"), std::vector<uint8_t>(100000, 'x'));
  EXPECT_EQ(Ok, b.Save(WPath("old.jpg").c_str(), &kJpeg));
  JpegInfo j = InspectJpeg(Path("old.jpg"));
  EXPECT_TRUE(j.ok);
  EXPECT_EQ(16, j.width);
  EXPECT_LT(ReadBytes(Path("old.jpg")).size(), 100000u);
  EXPECT_EQ(std::vector<std::string>({"old.jpg", "taken"}), Entries());
  // A name of 255 bytes, the file system's limit (85 Japanese characters take as many): the
  // temporary name beside it must not be longer.
  EXPECT_EQ(Ok, b.Save(WPath(std::string(251, 'n') + ".jpg").c_str(), &kJpeg));
  EXPECT_EQ(3u, Entries().size());
}

// Whatever sits at the target other than a regular file stays exactly as it was, and the save
// fails: a link to a file (the file is not written through it), a dangling link (nothing is
// made where it points), a FIFO (never opened, so nothing waits) and a folder.
TEST_F(GdiplusSaveTest, OnlyAMissingNameOrARegularFileIsWrittenTo) {
  Bitmap b(16, 16, PixelFormat32bppRGB);
  const std::vector<uint8_t> original(100, 'x');
  WriteBytes(Path("file"), original);
  ASSERT_EQ(0, symlink("file", Path("link").c_str()));
  ASSERT_EQ(0, symlink("nowhere", Path("dangling").c_str()));
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0600));
  ASSERT_EQ(0, mkdir(Path("folder").c_str(), 0755));
  struct Case {
    const char* name;
    mode_t type;
  } cases[] = {{"link", S_IFLNK}, {"dangling", S_IFLNK}, {"fifo", S_IFIFO}, {"folder", S_IFDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Ok, b.Save(WPath(c.name).c_str(), &kJpeg));
    struct stat st;
    ASSERT_EQ(0, lstat(Path(c.name).c_str(), &st));
    EXPECT_EQ(c.type, st.st_mode & S_IFMT);
  }
  char target[16] = {};
  EXPECT_EQ(4, readlink(Path("link").c_str(), target, sizeof target - 1));
  EXPECT_STREQ("file", target);
  EXPECT_EQ(original, ReadBytes(Path("file")));
  EXPECT_EQ(std::vector<std::string>({"dangling", "fifo", "file", "folder", "link"}), Entries());
  // A missing name and a regular file are written.
  EXPECT_EQ(Ok, b.Save(WPath("new.jpg").c_str(), &kJpeg));
  EXPECT_EQ(Ok, b.Save(WPath("file").c_str(), &kJpeg));
  EXPECT_TRUE(InspectJpeg(Path("new.jpg")).ok);
  EXPECT_TRUE(InspectJpeg(Path("file")).ok);
}

// The crop of a file that was moved away is written only where nothing is: a file another
// program puts at the target while the save runs stays as it is, the save fails, and no
// temporary is left. A target that was there from the start is replaced, as ever.
TEST_F(GdiplusSaveTest, AFileThatAppearsAtAMissingTargetMeanwhileStays) {
  Bitmap b(16, 16, PixelFormat32bppRGB);
  static std::string theirs;
  theirs = Path("a.jpg");
  plat::gdiplus::testing::SetBeforeSaveRename([](const std::string& path) {
    if (path == theirs) WriteBytes(path, "written by another program");
  });
  EXPECT_NE(Ok, b.Save(WPath("a.jpg").c_str(), &kJpeg));
  EXPECT_EQ("written by another program", ReadText(Path("a.jpg")));
  EXPECT_EQ(std::vector<std::string>({"a.jpg"}), Entries());
  EXPECT_EQ(Ok, b.Save(WPath("a.jpg").c_str(), &kJpeg));
  plat::gdiplus::testing::SetBeforeSaveRename(nullptr);
  EXPECT_TRUE(InspectJpeg(Path("a.jpg")).ok);
  EXPECT_EQ(std::vector<std::string>({"a.jpg"}), Entries());
}

// A save killed on its way leaves its whole temporary file, named with its process id; the next
// save into that folder removes it once that process is gone. What may still be in use stays: a
// live process's temporary, and anything that is not a regular file.
// A save killed on its way leaves only its temporary, named after its process so that a later
// trim run can tell it from a running one's and remove it; the target's name holds nothing.
TEST_F(GdiplusSaveTest, AKilledSaveLeavesOnlyItsNamedTemporary) {
  pid_t child = fork();
  if (child == 0) {
    plat::gdiplus::testing::SetBeforeSaveRename([](const std::string&) { raise(SIGKILL); });
    Bitmap b(16, 16, PixelFormat32bppRGB);
    b.Save(WPath("killed.jpg").c_str(), &kJpeg);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left = Entries();
  ASSERT_EQ(1u, left.size());
  const std::string prefix = ".tavrin-save-" + std::to_string(child) + "-";
  EXPECT_EQ(prefix, left[0].substr(0, prefix.size()));
}

// Written over a file that is there, the save keeps that file's permissions and group, as a file
// rewritten in place keeps its security on the platform; a new file gets the usual mode.
TEST_F(GdiplusSaveTest, ASaveOverAFileKeepsItsPermissions) {
  WriteBytes(Path("private.jpg"), "reserved");
  ASSERT_EQ(0, chmod(Path("private.jpg").c_str(), 0640));
  Bitmap b(16, 16, PixelFormat32bppRGB);
  ASSERT_EQ(Ok, b.Save(WPath("private.jpg").c_str(), &kJpeg));
  struct stat st;
  ASSERT_EQ(0, stat(Path("private.jpg").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777u);
  mode_t mask = umask(022);
  ASSERT_EQ(Ok, b.Save(WPath("new.jpg").c_str(), &kJpeg));
  umask(mask);
  ASSERT_EQ(0, stat(Path("new.jpg").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777u);
}

}  // namespace
