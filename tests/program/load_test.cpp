// Loading the image under edit by a double-click: the surface, the margins and their ranges, the
// preview, and the failed load with its message box (also while a second load arrives through
// the box's own loop).
#include "platform/base/layer/utf8.h"
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Load : public ViewTest {};

// Four flat quarters: top-left red, top-right green, bottom-left blue, bottom-right white.
uint32_t Quarters(int width, int height, int x, int y) {
  bool right = x >= width / 2, bottom = y >= height / 2;
  if (!bottom) return right ? 0xFF00FF00u : 0xFFFF0000u;
  return right ? 0xFFFFFFFFu : 0xFF0000FFu;
}

struct Range32 {
  int low = -1, high = -1;
  bool operator==(const Range32& o) const { return low == o.low && high == o.high; }
};
Range32 RangeOf(int spin) {
  Range32 r;
  SendMessageW(Item(spin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&r.low),
               reinterpret_cast<LPARAM>(&r.high));
  return r;
}

std::vector<std::wstring> MarginTexts() {
  return {ItemText(Dialog(), IDC_TOP), ItemText(Dialog(), IDC_LEFT), ItemText(Dialog(), IDC_RIGHT),
          ItemText(Dialog(), IDC_BOTTOM)};
}

TEST_F(Load, DoubleClickShowsTheImageAndMakesTheCropTheWholeImage) {
  std::wstring path =
      Image("q.png", 400, 320, [](int x, int y) { return Quarters(400, 320, x, y); });
  HWND preview = nullptr;
  uint32_t blank = 0;
  std::vector<uint32_t> quarters;
  uint32_t besideTheImage = 0;
  int previewHeight = 0;
  std::vector<std::wstring> margins;
  std::wstring size;
  Range32 left, right, top, bottom;
  bool selectEnabledBefore = true, selectEnabled = false;
  ViewState after{};
  driver::RunWinMain(path,
                     {[&] {
                        preview = Item(IDC_PREVIEW);
                        blank = driver::ClientPixel(preview, 270, 5);
                        selectEnabledBefore = IsWindowEnabled(Item(IDC_SELECTRECT));
                        SendDlgItemMessageW(Dialog(), IDC_FILELIST, LB_SETCURSEL, 0, 0);
                        // Other notifications of the list load nothing.
                        SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FILELIST, LBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(Item(IDC_FILELIST)));
                      },
                      [&] {
                        EXPECT_EQ(surfaceDC, nullptr);
                        Open(0);
                      },
                      [&] {
                        after = viewState;
                        int w = viewState.viewWidth, h = viewState.viewHeight;
                        for (auto [fx, fy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}})
                          quarters.push_back(driver::ClientPixel(preview, w * fx / 4, h * fy / 4));
                        besideTheImage = driver::ClientPixel(preview, w + 3, 5);
                        previewHeight = ClientOf(preview).bottom;
                        margins = MarginTexts();
                        size = ItemText(Dialog(), IDC_SIZE);
                        left = RangeOf(IDC_LEFTSPIN), right = RangeOf(IDC_RIGHTSPIN);
                        top = RangeOf(IDC_TOPSPIN), bottom = RangeOf(IDC_BOTTOMSPIN);
                        selectEnabled = IsWindowEnabled(Item(IDC_SELECTRECT));
                        driver::Key(VK_ESCAPE);
                      }});
  EXPECT_FALSE(selectEnabledBefore);
  EXPECT_TRUE(selectEnabled);
  EXPECT_EQ(after.imageWidth, 400);
  EXPECT_EQ(after.imageHeight, 320);
  EXPECT_EQ(after.viewHeight, previewHeight) << "height-fixed fit";
  EXPECT_EQ((std::vector<int>{after.cropLeft, after.cropTop, after.cropRight, after.cropBottom}),
            (std::vector<int>{0, 0, 400, 320}));
  EXPECT_EQ((std::vector<int>{after.viewCropLeft, after.viewCropTop, after.viewCropRight,
                              after.viewCropBottom}),
            (std::vector<int>{0, 0, after.viewWidth, after.viewHeight}));
  EXPECT_EQ(after.zoomTarget, IDC_BOTTOM) << "the last of the four margin handlers";
  EXPECT_EQ(after.focusX, 200);
  EXPECT_EQ(after.focusY, 320);
  EXPECT_EQ(margins, (std::vector<std::wstring>{L"0", L"0", L"0", L"0"}));
  EXPECT_EQ(size, L"サイズ 0400*0320");
  EXPECT_EQ(left, (Range32{0, 400}));
  EXPECT_EQ(right, (Range32{0, 400}));
  EXPECT_EQ(top, (Range32{0, 320}));
  EXPECT_EQ(bottom, (Range32{0, 320}));
  EXPECT_EQ(quarters, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}))
      << "the image, fitted, with no overlay";
  EXPECT_EQ(besideTheImage, blank) << "only the fitted rectangle is painted";
  EXPECT_EQ(surfaceDC, nullptr) << "closing released the surface";
}

// A new picture fitted smaller than the one before (narrower, then lower) leaves nothing of the
// old picture or its overlay beside or below it: the preview there is blank again at once.
TEST_F(Load, ASmallerPictureLeavesNothingOfTheOldOneBesideOrBelowIt) {
  std::wstring wide = Image("wide.png", 400, 100), tall = Image("tall.png", 100, 400);
  uint32_t blank = 0;
  int stale[2] = {-1, -1};
  auto countStale = [&](int* out) {
    RECT r = ClientOf(Item(IDC_PREVIEW));
    *out = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x)
        if ((x >= viewState.viewWidth || y >= viewState.viewHeight) &&
            driver::ClientPixel(Item(IDC_PREVIEW), x, y) != blank)
          ++*out;
  };
  driver::RunWinMain(L"", {[&] {
                             blank = driver::ClientPixel(Item(IDC_PREVIEW), 5, 5);
                             driver::DropFiles(Dialog(), {wide, tall});
                           },
                           [&] { Open(0); },
                           [&] {
                             SetText(IDC_TOP, L"30");
                             SetText(IDC_RIGHT, L"100");
                             Open(1);
                           },
                           [&] {
                             countStale(&stale[0]);
                             SetText(IDC_LEFT, L"30");
                             SetText(IDC_BOTTOM, L"100");
                             Open(0);
                           },
                           [&] {
                             countStale(&stale[1]);
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(stale[0], 0) << "beside the narrower picture";
  EXPECT_EQ(stale[1], 0) << "below the lower picture";
}

// The platform leaves a box that already reads "0" alone when its position is set to 0, and then
// no handler runs for it; the right edge would keep the first image's width.
TEST_F(Load, ASecondLoadResetsEveryEdgeAlsoWhereTheBoxAlreadyReadsZero) {
  std::wstring wide = Image("wide.png", 400, 320), small = Image("small.png", 200, 100);
  ViewState after{};
  std::vector<std::wstring> margins;
  std::wstring size;
  driver::RunWinMain(L"", {[&] {
                             driver::DropFiles(Dialog(), {wide, small});
                           },
                           [&] { Open(0); },
                           [&] {
                             SetText(IDC_BOTTOM, L"20");
                             SetText(IDC_TOP, L"0012");
                             Open(1);
                           },
                           [&] {
                             after = viewState;
                             margins = MarginTexts();
                             size = ItemText(Dialog(), IDC_SIZE);
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ((std::vector<int>{after.cropLeft, after.cropTop, after.cropRight, after.cropBottom}),
            (std::vector<int>{0, 0, 200, 100}));
  EXPECT_EQ(size, L"サイズ 0200*0100");
  EXPECT_EQ(margins, (std::vector<std::wstring>{L"0", L"0", L"0", L"0"}));
  EXPECT_EQ(after.zoomTarget, IDC_BOTTOM);
  EXPECT_EQ(after.focusX, 100);
  EXPECT_EQ(after.focusY, 100);
  EXPECT_EQ((std::vector<int>{after.viewCropLeft, after.viewCropTop, after.viewCropRight,
                              after.viewCropBottom}),
            (std::vector<int>{0, 0, after.viewWidth, after.viewHeight}));
}

// The 16-bit UDM_SETRANGE would make the maximum of a 40000-pixel width negative and refuse
// every margin.
TEST_F(Load, MarginsOfAnImageWiderThanSixteenBitsAreUsable) {
  std::wstring path =
      Image("long.png", 40000, 8, [](int x, int) { return x < 35000 ? 0xFF000080u : 0xFFFFFF00u; });
  Range32 left;
  int cropLeft = -1;
  std::wstring size;
  driver::RunWinMain(path, {[&] { Open(0); },
                            [&] {
                              left = RangeOf(IDC_LEFTSPIN);
                              SetText(IDC_LEFT, L"35000");
                              cropLeft = viewState.cropLeft;
                              size = ItemText(Dialog(), IDC_SIZE);
                              driver::Key(VK_ESCAPE);
                            }});
  EXPECT_EQ(left, (Range32{0, 40000}));
  EXPECT_TRUE(driver::Beeps().empty());
  EXPECT_EQ(cropLeft, 35000);
  EXPECT_EQ(size, L"サイズ 5000*0008");
}

// A failed load: the message box, without owner while no selection was ever started, and nothing
// changed but the image being gone. Also an entry too long for the path buffer fails this way,
// and so does a picture cut short (its header opens; its pixels do not decode whole): it is not
// shown in part, its missing rows black or grey.
TEST_F(Load, AFileThatDoesNotDecodeShowsTheMessageAndLeavesTheRestAlone) {
  std::wstring good = Image("good.png", 400, 320);
  std::string bad = folder_.Path("bad.png");
  WriteBytes(bad, "this is not an image");
  std::string cutPng = folder_.Path("cut.png"), cutJpeg = folder_.Path("cut.jpg");
  WritePng(cutPng, 300, 200, Pattern, PngKind::Rgb8);
  WriteJpeg(cutJpeg, 300, 200, Pattern);
  for (const std::string& cut : {cutPng, cutJpeg}) {
    std::vector<uint8_t> b = ReadBytes(cut);
    b.resize(b.size() / 2);
    WriteBytes(cut, b);
  }
  const std::wstring longEntry = L"/" + std::wstring(300, L'n') + L".png";
  const char* names[] = {"", "not an image", "entry longer than the buffer", "a PNG cut in half",
                         "a JPEG cut in half"};
  for (int failing : {1, 2, 3, 4}) {
    SCOPED_TRACE(names[failing]);
    SetUp();
    HWND box = nullptr, boxOwner = reinterpret_cast<HWND>(1);
    bool dialogEnabled = false;
    std::wstring caption, text;
    std::vector<std::wstring> marginsBefore, marginsAfter;
    std::wstring sizeBefore, sizeAfter;
    Range32 rangeAfter;
    ViewState after{};
    bool selectEnabled = false;
    uint32_t pictureBefore = 0, pictureAfter = 0;
    driver::RunWinMain(L"", {[&] {
                               driver::DropFiles(Dialog(), {good, plat::base::FromUtf8(bad)});
                             },
                             [&] {
                               SendDlgItemMessageW(Dialog(), IDC_FILELIST, LB_ADDSTRING, 0,
                                                   reinterpret_cast<LPARAM>(longEntry.c_str()));
                               driver::DropFiles(Dialog(), {plat::base::FromUtf8(cutPng),
                                                            plat::base::FromUtf8(cutJpeg)});
                               Open(0);
                             },
                             [&] {
                               SetText(IDC_RIGHT, L"100");
                               marginsBefore = MarginTexts();
                               sizeBefore = ItemText(Dialog(), IDC_SIZE);
                               pictureBefore = driver::ClientPixel(Item(IDC_PREVIEW), 20, 20);
                               Open(failing);
                             },
                             [&] {
                               box = driver::FindTopLevel(L"Message");
                               if (box == nullptr) return;
                               boxOwner = GetWindow(box, GW_OWNER);
                               dialogEnabled = IsWindowEnabled(Dialog());
                               caption = driver::Text(box);
                               text = driver::Text(GetDlgItem(box, 0xFFFF));
                               driver::Click(GetDlgItem(box, IDNO));
                             },
                             [&] {
                               after = viewState;
                               marginsAfter = MarginTexts();
                               sizeAfter = ItemText(Dialog(), IDC_SIZE);
                               rangeAfter = RangeOf(IDC_RIGHTSPIN);
                               selectEnabled = IsWindowEnabled(Item(IDC_SELECTRECT));
                               pictureAfter = driver::ClientPixel(Item(IDC_PREVIEW), 20, 20);
                               driver::Key(VK_ESCAPE);
                             }});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(caption, L"Message");
    EXPECT_EQ(text, L"メモリが不足しています。");
    EXPECT_EQ(boxOwner, nullptr);
    EXPECT_TRUE(dialogEnabled) << "a box without owner leaves the dialog live";
    EXPECT_EQ(after.imageWidth, 0);
    EXPECT_EQ(after.imageHeight, 0);
    EXPECT_EQ(surfaceDC, nullptr);
    EXPECT_EQ(marginsAfter, marginsBefore);
    EXPECT_EQ(sizeAfter, sizeBefore);
    EXPECT_EQ(after.cropRight, 300);
    EXPECT_EQ(rangeAfter, (Range32{0, 400})) << "the ranges of the previous image stay";
    EXPECT_TRUE(selectEnabled);
    EXPECT_EQ(pictureAfter, pictureBefore) << "the old picture stays until the next paint";
  }
}

// The failed load's box runs its own loop and, having no owner, lets the dialog take a second
// double-click. That load stands once the box is answered.
TEST_F(Load, ALoadWhileTheFailedLoadsBoxIsUpStands) {
  std::wstring good =
      Image("good.png", 400, 320, [](int x, int y) { return Quarters(400, 320, x, y); });
  std::string bad = folder_.Path("bad.png");
  WriteBytes(bad, "GIF89a, but no more");
  bool boxUp = false;
  ViewState during{}, after{};
  std::wstring size;
  uint32_t topLeft = 0;
  driver::RunWinMain(L"", {[&] {
                             driver::DropFiles(Dialog(), {plat::base::FromUtf8(bad), good});
                           },
                           [&] { Open(0); },
                           [&] {
                             boxUp = driver::FindTopLevel(L"Message") != nullptr;
                             Open(1);
                           },
                           [&] {
                             during = viewState;
                             HWND box = driver::FindTopLevel(L"Message");
                             if (box != nullptr) driver::Click(GetDlgItem(box, IDYES));
                           },
                           [&] {
                             boxUp = boxUp && driver::FindTopLevel(L"Message") == nullptr;
                             after = viewState;
                             size = ItemText(Dialog(), IDC_SIZE);
                             topLeft = driver::ClientPixel(Item(IDC_PREVIEW), 10, 10);
                             EXPECT_NE(surfaceDC, nullptr);
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_TRUE(boxUp) << "the box was up during the second load and is gone after the answer";
  EXPECT_EQ(during.imageWidth, 400);
  EXPECT_EQ(after.imageWidth, 400);
  EXPECT_EQ(after.imageHeight, 320);
  EXPECT_EQ(size, L"サイズ 0400*0320");
  EXPECT_EQ(topLeft, 0xFF0000u);
}

}  // namespace
