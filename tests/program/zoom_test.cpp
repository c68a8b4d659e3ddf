// The zoom view: the image around the focus at 1, 2 and 4 times in crisp pixels, the marker of
// each target on the side the crop removes, black (not old pictures) where the view reaches past
// the image, and the factor buttons before and after anything was drawn.
#include "platform/base/layer/utf8.h"
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Zoom : public ViewTest {};

// The size the zoom view draws at: its window rectangle, border included.
SIZE ZoomSize() {
  RECT r{};
  GetWindowRect(Item(IDC_ZOOMVIEW), &r);
  return {r.right - r.left, r.bottom - r.top};
}

bool Marked(int target, int x, int y, int w, int h) {
  int hw = w / 2, hh = h / 2;
  switch (target) {
    case 0: return y < hh || x < hw;
    case 1: return y >= hh || x >= hw;
    case IDC_TOP: return x < w - 1 && y < hh - 1;
    case IDC_LEFT: return x < hw - 1 && y < h - 1;
    case IDC_RIGHT: return x >= hw && x < w - 1 && y < h - 1;
    case IDC_BOTTOM: return y >= hh && y < h - 1 && x < w - 1;
  }
  return false;
}

// A marked pixel is the picture XORed with the hatch (green on its lines, the white background
// colour between them).
bool MarkedOver(uint32_t shown, uint32_t under) {
  uint32_t d = shown ^ under;
  return d == 0x00FF00u || d == 0xFFFFFFu;
}

// Pixels of the zoom view that do not show the image of the given size (pixel(x, y), black
// outside it) around the focus at the factor, with the target's marker.
int ZoomMismatches(const std::vector<uint32_t>& shown, int factor, int target, int imageW,
                   int imageH, const PixelFn& pixel) {
  SIZE s = ZoomSize();
  RECT client = ClientOf(Item(IDC_ZOOMVIEW));
  int w = s.cx, h = s.cy, sw = w / factor, sh = h / factor;
  int x0 = viewState.focusX - sw / 2, y0 = viewState.focusY - sh / 2;
  int wrong = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      // Enlarging repeats pixels: destination d shows source floor((d + 0.5) * sw / w).
      int sx = x0 + (2 * x + 1) * sw / (2 * w), sy = y0 + (2 * y + 1) * sh / (2 * h);
      bool inside = sx >= 0 && sy >= 0 && sx < imageW && sy < imageH;
      uint32_t under = inside ? Rgb(pixel(sx, sy)) : 0u;
      uint32_t got = shown[static_cast<size_t>(y) * client.right + x];
      wrong += Marked(target, x, y, w, h) ? !MarkedOver(got, under) : got != under;
    }
  return wrong;
}

TEST_F(Zoom, EachFactorShowsTheImageAroundTheFocusWithTheEdgesMarker) {
  std::wstring path = Image("z.png", 400, 320);
  std::vector<std::pair<int, int>> mismatches;  // factor, wrong pixels
  ViewState state{};
  driver::RunWinMain(path,
                     {[&] { Open(0); },
                      [&] {
                        SetText(IDC_LEFT, L"150");
                        mismatches.push_back({1, ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), 1,
                                                                IDC_LEFT, 400, 320, Pattern)});
                        Press(IDC_ZOOM2);
                      },
                      [&] {
                        mismatches.push_back({2, ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), 2,
                                                                IDC_LEFT, 400, 320, Pattern)});
                        Press(IDC_ZOOM4);
                      },
                      [&] {
                        mismatches.push_back({4, ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), 4,
                                                                IDC_LEFT, 400, 320, Pattern)});
                        std::vector<uint32_t> before = Pixels(Item(IDC_ZOOMVIEW));
                        EXPECT_EQ(SetZoomFactor(Dialog(), 4), FALSE);
                        EXPECT_EQ(Pixels(Item(IDC_ZOOMVIEW)), before)
                            << "the same factor again: the same picture";
                        state = viewState;
                        driver::Key(VK_ESCAPE);
                      }});
  for (auto [factor, wrong] : mismatches) EXPECT_EQ(wrong, 0) << "factor " << factor;
  EXPECT_EQ(state.focusX, 150);
  EXPECT_EQ(state.focusY, 160);
  EXPECT_EQ(state.zoomFactor, 4);
  EXPECT_EQ(state.zoomTarget, IDC_LEFT) << "the factor keeps the target";
}

TEST_F(Zoom, EachTargetMarksTheSideTheCropRemoves) {
  const uint32_t flat = 0xFF336699u;
  std::wstring path = Image("flat.png", 400, 320, [=](int, int) { return flat; });
  std::vector<std::pair<int, int>> mismatches;
  driver::RunWinMain(path,
                     {[&] { Open(0); },
                      [&] {
                        viewState.focusX = 200;
                        viewState.focusY = 160;
                        for (int target : {0, 1, IDC_TOP, IDC_LEFT, IDC_RIGHT, IDC_BOTTOM}) {
                          UpdateZoomTarget(Dialog(), target);
                          mismatches.push_back(
                              {target, ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), 1, target, 400,
                                                      320, [=](int, int) { return flat; })});
                        }
                        driver::Key(VK_ESCAPE);
                      }});
  for (auto [target, wrong] : mismatches) EXPECT_EQ(wrong, 0) << "target " << target;
}

// Near an edge the view reaches past the image. What lies there is black under the marker,
// whatever the view showed before.
TEST_F(Zoom, PastTheImageTheViewIsBlackNotThePreviousPicture) {
  std::wstring path = Image("z.png", 400, 320);
  std::vector<std::pair<std::string, int>> mismatches;
  auto check = [&](const std::string& what, int factor, int target) {
    mismatches.push_back(
        {what, ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), factor, target, 400, 320, Pattern)});
  };
  driver::RunWinMain(path, {[&] { Open(0); },
                            [&] {
                              check("after the load: the bottom edge", 1, IDC_BOTTOM);
                              SetText(IDC_BOTTOM, L"160");
                              SetText(IDC_LEFT, L"0");
                              check("the left edge at 0", 1, IDC_LEFT);
                              Press(IDC_ZOOM4);
                            },
                            [&] {
                              check("factor 4 at the left edge", 4, IDC_LEFT);
                              Press(IDC_ZOOM1);
                            },
                            [&] {
                              check("back at factor 1", 1, IDC_LEFT);
                              SetText(IDC_RIGHT, L"0");
                              SetText(IDC_TOP, L"0");
                              check("the top edge at 0", 1, IDC_TOP);
                              driver::Key(VK_ESCAPE);
                            }});
  for (auto& [what, wrong] : mismatches) EXPECT_EQ(wrong, 0) << what;
}

// A factor chosen before anything was drawn only waits for the next drawing; without an image the
// marker alone is XORed over what the view shows, so drawing it twice takes it away again.
TEST_F(Zoom, FactorButtonsBeforeAnImageAndWithoutOne) {
  std::wstring path = Image("z.png", 400, 320);
  std::string bad = folder_.Path("bad.png");
  WriteBytes(bad, "not an image");
  std::vector<uint32_t> blank, afterPress, noImage, once, twice;
  int factorBeforeLoad = 0, wrongAfterLoad = -1;
  driver::RunWinMain(L"",
                     {[&] {
                        driver::DropFiles(Dialog(), {path, plat::base::FromUtf8(bad)});
                      },
                      [&] {
                        blank = Pixels(Item(IDC_ZOOMVIEW));
                        Press(IDC_ZOOM4);
                      },
                      [&] {
                        afterPress = Pixels(Item(IDC_ZOOMVIEW));
                        factorBeforeLoad = viewState.zoomFactor;
                        Open(0);
                      },
                      [&] {
                        wrongAfterLoad = ZoomMismatches(Pixels(Item(IDC_ZOOMVIEW)), 4, IDC_BOTTOM,
                                                        400, 320, Pattern);
                        Open(1);
                      },
                      [&] { driver::Click(GetDlgItem(driver::FindTopLevel(L"Message"), IDYES)); },
                      [&] {
                        noImage = Pixels(Item(IDC_ZOOMVIEW));
                        SetZoomFactor(Dialog(), 2);
                        once = Pixels(Item(IDC_ZOOMVIEW));
                        SetZoomFactor(Dialog(), 2);
                        twice = Pixels(Item(IDC_ZOOMVIEW));
                        driver::Key(VK_ESCAPE);
                      }});
  EXPECT_EQ(factorBeforeLoad, 4);
  EXPECT_EQ(afterPress, blank) << "no target yet: nothing drawn";
  EXPECT_EQ(wrongAfterLoad, 0) << "the load draws at the chosen factor";
  EXPECT_NE(once, noImage);
  EXPECT_EQ(twice, noImage);
}

}  // namespace
