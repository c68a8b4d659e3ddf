// The preview and its crop overlay: the hatch lies outside the crop rectangle only, survives the
// dialog's own painting (a repaint, minimise and restore, the rescale's resize and redraw), and the
// next change erases it by XOR instead of leaving it on screen.
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Preview : public ViewTest {};

TEST_F(Preview, MarginsHatchOnlyOutsideTheCropAndPaintsKeepIt) {
  std::wstring path = Image("p.png", 400, 320);
  HWND preview = nullptr;
  int width = 0;
  std::vector<uint32_t> plain, hatched;
  ViewState edges{};
  std::vector<std::pair<std::string, int>> mismatches;  // after each way of painting again
  auto check = [&](const std::string& what) {
    mismatches.push_back({what, OverlayMismatches(Pixels(preview), plain, edges, width)});
  };
  RECT dialogRect{};
  driver::RunWinMain(path, {[&] { Open(0); },
                            [&] {
                              preview = Item(IDC_PREVIEW);
                              width = ClientOf(preview).right;
                              plain = Pixels(preview);
                              SetText(IDC_LEFT, L"100");
                              SetText(IDC_TOP, L"60");
                              SetText(IDC_RIGHT, L"100");
                              SetText(IDC_BOTTOM, L"60");
                              edges = viewState;
                              check("after four margin changes");
                              InvalidateRect(Dialog(), nullptr, FALSE);
                            },
                            [&] {
                              check("after a paint of the dialog");
                              EXPECT_TRUE(viewState.overlayShown);
                              ShowWindow(Dialog(), SW_MINIMIZE);
                              ShowWindow(Dialog(), SW_RESTORE);
                            },
                            [&] {
                              check("after minimise and restore");
                              // The rescale: the dialog and each control sized, then redrawn
                              // without erasing.
                              GetWindowRect(Dialog(), &dialogRect);
                              SetWindowPos(Dialog(), nullptr, 0, 0,
                                           dialogRect.right - dialogRect.left + 40,
                                           dialogRect.bottom - dialogRect.top + 30,
                                           SWP_NOMOVE | SWP_NOZORDER);
                              for (HWND c = GetWindow(Dialog(), GW_CHILD); c;
                                   c = GetWindow(c, GW_HWNDNEXT)) {
                                RECT r;
                                GetWindowRect(c, &r);
                                MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&r), 2);
                                SetWindowPos(c, nullptr, r.left + 1, r.top, r.right - r.left,
                                             r.bottom - r.top, SWP_NOZORDER);
                              }
                              InvalidateRect(Dialog(), nullptr, FALSE);
                              UpdateWindow(Dialog());
                              check("right after the rescale's UpdateWindow");
                            },
                            [&] {
                              check("after the rescale and the idle painting");
                              SetText(IDC_LEFT, L"0");
                              SetText(IDC_TOP, L"0");
                              SetText(IDC_RIGHT, L"0");
                              SetText(IDC_BOTTOM, L"0");
                              hatched = Pixels(preview);
                              driver::Key(VK_ESCAPE);
                            }});
  ASSERT_EQ(mismatches.size(), 5u);
  for (auto& [what, wrong] : mismatches) EXPECT_EQ(wrong, 0) << what;
  EXPECT_EQ(OverlayMismatches(hatched, plain, viewState, width), 0)
      << "margins back to 0: no overlay";
  EXPECT_EQ(hatched, plain);
}

// The view edges come afresh from the new fit after a load: a second image drawn larger than the
// first shows only the band of the margin changed next, none along its right or bottom.
TEST_F(Preview, ALargerSecondImageShowsOnlyTheChangedMarginsBand) {
  std::wstring wide = Image("wide.png", 400, 100), tall = Image("tall.png", 320, 400);
  HWND preview = nullptr;
  int width = 0;
  std::vector<uint32_t> plain, shown;
  ViewState first{}, edges{};
  driver::RunWinMain(L"", {[&] {
                             driver::DropFiles(Dialog(), {wide, tall});
                           },
                           [&] { Open(0); },
                           [&] {
                             first = viewState;
                             Open(1);
                           },
                           [&] {
                             preview = Item(IDC_PREVIEW);
                             width = ClientOf(preview).right;
                             plain = Pixels(preview);
                             SetText(IDC_LEFT, L"80");
                             edges = viewState;
                             shown = Pixels(preview);
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_GT(edges.viewHeight, first.viewHeight);
  EXPECT_EQ(OverlayMismatches(shown, plain, edges, width), 0);
  EXPECT_EQ(edges.viewCropRight, edges.viewWidth);
  EXPECT_EQ(edges.viewCropBottom, edges.viewHeight);
}

// Without an image the dialog's paint leaves the preview to the control, and a margin change
// draws nothing, beeps not and keeps the crop.
TEST_F(Preview, WithoutAnImageNothingIsDrawnAndMarginsAreIgnored) {
  std::vector<uint32_t> before, afterPaint, afterMargin;
  ViewState after{};
  INT_PTR result = -1;
  driver::RunWinMain(L"", {[&] {
                             before = Pixels(Item(IDC_PREVIEW));
                             InvalidateRect(Dialog(), nullptr, FALSE);
                           },
                           [&] {
                             afterPaint = Pixels(Item(IDC_PREVIEW));
                             SetText(IDC_LEFT, L"5");
                             SetText(IDC_RIGHT, L"12345");
                             result = ChangeLeftMargin(Dialog(), EN_CHANGE);
                             afterMargin = Pixels(Item(IDC_PREVIEW));
                             after = viewState;
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(afterPaint, before);
  EXPECT_EQ(afterMargin, before);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(driver::Beeps().empty());
  EXPECT_EQ((std::vector<int>{after.cropLeft, after.cropTop, after.cropRight, after.cropBottom}),
            (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(after.zoomTarget, -1);
  EXPECT_FALSE(after.overlayShown);
}

}  // namespace
