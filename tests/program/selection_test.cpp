// Rectangle selection with the mouse: the capture and the cross cursor, hovering, pressing and
// dragging with the boxes, the label, the zoom target and the overlay following, the release, the
// pointer outside the picture, a paint before the press, and the button without an image.
#include <cstdio>

#include "platform/base/layer/utf8.h"
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Selection : public ViewTest {};

std::wstring Four(int v) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.4d", v);  // at least four digits, the sign in front
  return text;
}

// The image pixel under a preview point, as the program maps it (400 x 320 images here).
int ImageX(int viewX) { return viewX * 400 / viewState.viewWidth; }
int ImageY(int viewY) { return viewY * 320 / viewState.viewHeight; }

struct Seen {
  ViewState state{};
  HWND capture = nullptr;
  plat::backend::Cursor cursor = plat::backend::Cursor::Arrow;
  std::wstring left, top, right, bottom, size;
  int overlayWrong = -1;  // preview pixels that disagree with the overlay of the view edges
};

class Watch {
 public:
  std::vector<uint32_t> plain;
  int width = 0;
  void TakePlain() {
    plain = Pixels(Item(IDC_PREVIEW));
    width = ClientOf(Item(IDC_PREVIEW)).right;
  }
  Seen Look() const {
    Seen s;
    s.state = viewState;
    s.capture = GetCapture();
    s.cursor = driver::CurrentCursor();
    s.left = ItemText(Dialog(), IDC_LEFT);
    s.top = ItemText(Dialog(), IDC_TOP);
    s.right = ItemText(Dialog(), IDC_RIGHT);
    s.bottom = ItemText(Dialog(), IDC_BOTTOM);
    s.size = ItemText(Dialog(), IDC_SIZE);
    s.overlayWrong = OverlayMismatches(Pixels(Item(IDC_PREVIEW)), plain, viewState, width);
    return s;
  }
};

TEST_F(Selection, HoverPressDragAndRelease) {
  std::wstring path = Image("s.png", 400, 320);
  Watch watch;
  Seen started, hover, pressed, dragged, released, typedAfter;
  HWND dialog = nullptr, preview = nullptr;
  int fx = 0, fy = 0, rx = 0, ry = 0;
  driver::RunWinMain(path, {[&] { Open(0); },
                            [&] {
                              dialog = Dialog();
                              preview = Item(IDC_PREVIEW);
                              watch.TakePlain();
                              SetText(IDC_LEFT, L"50");
                              SetText(IDC_BOTTOM, L"40");
                              Press(IDC_SELECTRECT);
                            },
                            [&] {
                              started = watch.Look();
                              driver::MouseMove(Item(IDC_PREVIEW), 20, 30);
                            },
                            [&] {
                              hover = watch.Look();
                              fx = ImageX(20), fy = ImageY(30);
                              driver::MouseDown(Item(IDC_PREVIEW), 20, 30);
                            },
                            [&] {
                              pressed = watch.Look();
                              driver::MouseMove(Item(IDC_PREVIEW), 120, 100);
                            },
                            [&] {
                              dragged = watch.Look();
                              rx = ImageX(120), ry = ImageY(100);
                              driver::MouseUp(Item(IDC_PREVIEW), 120, 100);
                            },
                            [&] {
                              released = watch.Look();
                              SetText(IDC_TOP, L"10");  // margins act again, from the drawn state
                              typedAfter = watch.Look();
                              driver::Key(VK_ESCAPE);
                            }});
  // The start: capture, cross, the picture without any overlay.
  EXPECT_EQ(started.capture, dialog);
  EXPECT_EQ(started.cursor, plat::backend::Cursor::Cross);
  EXPECT_TRUE(started.state.selecting);
  EXPECT_FALSE(started.state.overlayShown);
  EXPECT_EQ(started.state.previewWindow, preview);
  EXPECT_EQ(started.overlayWrong,
            OverlayMismatches(watch.plain, watch.plain, started.state, watch.width))
      << "the picture is plain";
  // Hovering: the left and top boxes and the zoom view follow; the crop does not.
  EXPECT_EQ(hover.left, Four(fx));
  EXPECT_EQ(hover.top, Four(fy));
  EXPECT_EQ(hover.state.zoomTarget, 0);
  EXPECT_EQ(hover.state.cropLeft, 50);
  EXPECT_EQ(hover.state.cropBottom, 280);
  // The press fixes the top-left corner and draws nothing.
  EXPECT_TRUE(pressed.state.dragging);
  EXPECT_EQ(pressed.state.cropLeft, fx);
  EXPECT_EQ(pressed.state.cropTop, fy);
  EXPECT_EQ(pressed.state.cropBottom, 280);
  EXPECT_EQ(pressed.size, started.size) << "the press writes no label";
  // The drag moves the bottom-right corner with the boxes, the label, the zoom view and the overlay.
  EXPECT_EQ(dragged.state.cropRight, rx);
  EXPECT_EQ(dragged.state.cropBottom, ry);
  EXPECT_EQ(dragged.state.viewCropRight, 120);
  EXPECT_EQ(dragged.state.viewCropBottom, 100);
  EXPECT_EQ(dragged.right, Four(400 - rx));
  EXPECT_EQ(dragged.bottom, Four(320 - ry));
  EXPECT_EQ(dragged.size, L"サイズ " + Four(rx - fx) + L"*" + Four(ry - fy));
  EXPECT_EQ(dragged.state.zoomTarget, 1);
  EXPECT_EQ(dragged.overlayWrong, 0);
  // The release ends it all and leaves the rectangle on screen.
  EXPECT_FALSE(released.state.selecting);
  EXPECT_FALSE(released.state.dragging);
  EXPECT_EQ(released.capture, nullptr);
  EXPECT_EQ(released.cursor, plat::backend::Cursor::Arrow);
  EXPECT_TRUE(released.state.overlayShown);
  EXPECT_EQ(released.overlayWrong, 0);
  EXPECT_EQ((std::vector<int>{released.state.cropLeft, released.state.cropTop,
                              released.state.cropRight, released.state.cropBottom}),
            (std::vector<int>{fx, fy, rx, ry}));
  EXPECT_EQ(typedAfter.state.cropTop, 10);
  EXPECT_EQ(typedAfter.overlayWrong, 0) << "the next margin change erased the dragged overlay";
}

TEST_F(Selection, CornersAreNotPutInOrder) {
  struct Case {
    const char* name;
    POINT press, to;
  } cases[] = {
      {"up and to the left", {120, 100}, {20, 30}},
      {"onto the press point", {60, 50}, {60, 50}},
      {"to the picture's bottom-right border", {10, 10}, {-1, -1}},  // -1: (viewWidth, viewHeight)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::wstring path = Image("s.png", 400, 320);
    Watch watch;
    Seen dragged;
    driver::RunWinMain(path, {[&] { Open(0); },
                              [&] {
                                watch.TakePlain();
                                Press(IDC_SELECTRECT);
                              },
                              [&] { driver::MouseDown(Item(IDC_PREVIEW), c.press.x, c.press.y); },
                              [&] {
                                POINT to = c.to;
                                if (to.x < 0) to = {viewState.viewWidth, viewState.viewHeight};
                                driver::MouseMove(Item(IDC_PREVIEW), to.x - 1, to.y);
                                driver::MouseMove(Item(IDC_PREVIEW), to.x, to.y);
                              },
                              [&] {
                                dragged = watch.Look();
                                driver::MouseUp(Item(IDC_PREVIEW), 0, 0);
                                driver::Key(VK_ESCAPE);
                              }});
    const ViewState& v = dragged.state;
    EXPECT_EQ(dragged.size,
              L"サイズ " + Four(v.cropRight - v.cropLeft) + L"*" + Four(v.cropBottom - v.cropTop));
    EXPECT_EQ(dragged.overlayWrong, 0) << "bands from the unordered edges, XOR where they cross";
    if (c.to.x == 20) {
      EXPECT_LT(v.cropRight, v.cropLeft);
      EXPECT_LT(v.cropBottom, v.cropTop);
      EXPECT_EQ(dragged.size.find(L"サイズ -"), 0u);
    } else if (c.to.x == 60) {
      EXPECT_EQ(dragged.size, L"サイズ 0000*0000");
    } else {
      EXPECT_EQ(v.cropRight, 400);
      EXPECT_EQ(v.cropBottom, 320);
      EXPECT_EQ(dragged.right, L"0000");
      EXPECT_EQ(dragged.bottom, L"0000");
    }
  }
}

// Outside the drawn picture the pointer changes nothing; with the capture held a click on a
// control reaches the dialog and only ends the selection.
TEST_F(Selection, ThePointerOutsideThePicture) {
  std::wstring path = Image("s.png", 400, 320);
  Watch watch;
  Seen held, back, afterClick;
  size_t entries = 0;
  int bandsAfterMargin = -1;
  driver::RunWinMain(path, {[&] { Open(0); },
                            [&] {
                              watch.TakePlain();
                              Press(IDC_SELECTRECT);
                            },
                            [&] {
                              driver::MouseDown(Item(IDC_PREVIEW), 20, 30);
                              driver::MouseMove(Item(IDC_PREVIEW), 60, 50);
                              driver::MouseMove(Item(IDC_PREVIEW), viewState.viewWidth + 20, 50);
                              driver::MouseMove(Item(IDC_PREVIEW), -30,
                                                -40);  // left of and above the dialog
                            },
                            [&] {
                              held = watch.Look();
                              driver::MouseMove(Item(IDC_PREVIEW), 70, 55);
                            },
                            [&] {
                              back = watch.Look();
                              driver::MouseUp(Item(IDC_PREVIEW), 70, 55);
                            },
                            [&] {
                              // A second selection ended by a click on 全削除 while it holds the capture.
                              Press(IDC_SELECTRECT);
                            },
                            [&] { Press(IDC_CLEARALL); },
                            [&] {
                              afterClick = watch.Look();
                              entries = ListEntries(Dialog()).size();
                              SetText(IDC_TOP, L"30");
                              bandsAfterMargin =
                                  OverlayMismatches(Pixels(Item(IDC_PREVIEW)), watch.plain,
                                                    viewState, watch.width);
                              driver::Key(VK_ESCAPE);
                            }});
  EXPECT_EQ(held.state.viewCropRight, 60) << "the corner stays at the last point inside";
  EXPECT_EQ(held.state.viewCropBottom, 50);
  EXPECT_EQ(held.overlayWrong, 0);
  EXPECT_EQ(back.state.viewCropRight, 70) << "and follows again inside";
  EXPECT_EQ(back.state.cropRight, ImageX(70));
  EXPECT_EQ(back.overlayWrong, 0);
  EXPECT_EQ(entries, 1u) << "the click reached the dialog, not the button";
  EXPECT_FALSE(afterClick.state.selecting);
  EXPECT_EQ(afterClick.capture, nullptr);
  EXPECT_FALSE(afterClick.state.overlayShown);
  EXPECT_EQ(afterClick.state.cropRight, back.state.cropRight) << "the crop is unchanged";
  EXPECT_EQ(bandsAfterMargin, 0) << "the next margin change draws afresh, without an erase";
}

// A paint between the start and the press brings back the old rectangle's overlay; the press
// takes it away before the new rectangle is drawn. Also when the dialog paints for another part
// only (the file list), which the preview's own BeginPaint would leave out: what the paint
// records as shown is what it drew.
TEST_F(Selection, APaintBeforeThePressLeavesNoOldBands) {
  for (bool listOnly : {false, true}) {
    SCOPED_TRACE(listOnly ? "a paint for the file list only" : "a paint of the whole dialog");
    SetUp();
    std::wstring path = Image("s.png", 400, 320);
    Watch watch;
    Seen painted, dragged;
    driver::RunWinMain(path, {[&] { Open(0); },
                              [&] {
                                watch.TakePlain();
                                SetText(IDC_LEFT, L"100");
                                SetText(IDC_TOP, L"60");
                                SetText(IDC_RIGHT, L"100");
                                SetText(IDC_BOTTOM, L"60");
                                Press(IDC_SELECTRECT);
                              },
                              [&] {
                                RECT list{};
                                GetWindowRect(Item(IDC_FILELIST), &list);
                                MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&list),
                                                2);
                                InvalidateRect(Dialog(), listOnly ? &list : nullptr, FALSE);
                              },
                              [&] {
                                painted = watch.Look();
                                driver::MouseDown(Item(IDC_PREVIEW), 20, 30);
                                driver::MouseMove(Item(IDC_PREVIEW), 120, 100);
                              },
                              [&] {
                                dragged = watch.Look();
                                driver::MouseUp(Item(IDC_PREVIEW), 120, 100);
                                driver::Key(VK_ESCAPE);
                              }});
    EXPECT_EQ(painted.overlayWrong, 0) << "the preview shows what overlayShown says";
    EXPECT_EQ(dragged.overlayWrong, 0);
  }
}

// Another window taking the capture ends the selection as a release would: the rectangle stays
// as drawn, the arrow is back, and a click reaches the control under it again. The capture set
// once more on the dialog itself is no loss.
TEST_F(Selection, ACaptureTakenByAnotherWindowEndsTheSelection) {
  enum class Taker { ListBox, Nobody, TheDialogItself };
  for (Taker taker : {Taker::ListBox, Taker::Nobody, Taker::TheDialogItself}) {
    SCOPED_TRACE(taker == Taker::ListBox  ? "the list box"
                 : taker == Taker::Nobody ? "released"
                                          : "the dialog");
    SetUp();
    std::wstring path = Image("s.png", 400, 320);
    Watch watch;
    Seen dragged, lost;
    size_t entries = 99;
    driver::RunWinMain(path, {[&] { Open(0); },
                              [&] {
                                watch.TakePlain();
                                Press(IDC_SELECTRECT);
                              },
                              [&] {
                                driver::MouseDown(Item(IDC_PREVIEW), 20, 30);
                                driver::MouseMove(Item(IDC_PREVIEW), 120, 100);
                              },
                              [&] {
                                dragged = watch.Look();
                                if (taker == Taker::ListBox) {
                                  SetCapture(Item(IDC_FILELIST));
                                } else if (taker == Taker::Nobody) {
                                  ReleaseCapture();
                                } else {
                                  SetCapture(Dialog());
                                  SendMessageW(Dialog(), WM_CAPTURECHANGED, 0,
                                               reinterpret_cast<LPARAM>(Dialog()));
                                }
                              },
                              [&] {
                                lost = watch.Look();
                                ReleaseCapture();  // the taker lets go
                                Press(IDC_CLEARALL);
                              },
                              [&] {
                                entries = ListEntries(Dialog()).size();
                                driver::Key(VK_ESCAPE);
                              }});
    if (taker == Taker::TheDialogItself) {
      EXPECT_TRUE(lost.state.selecting);
      EXPECT_TRUE(lost.state.dragging);
      EXPECT_EQ(lost.cursor, plat::backend::Cursor::Cross);
    } else {
      EXPECT_FALSE(lost.state.selecting);
      EXPECT_FALSE(lost.state.dragging);
      EXPECT_EQ(lost.cursor, plat::backend::Cursor::Arrow);
      EXPECT_EQ(lost.overlayWrong, 0) << "the dragged rectangle stays on screen";
      EXPECT_TRUE(lost.state.overlayShown);
      EXPECT_EQ(lost.state.cropRight, dragged.state.cropRight);
      EXPECT_EQ(lost.state.cropBottom, dragged.state.cropBottom);
    }
    EXPECT_EQ(entries, 0u) << "the click on 全削除 reached the button";
  }
}

// With no image (a failed load leaves the button enabled) the button does nothing. Once a
// selection has been started, the preview owns the failed load's box, which disables the dialog.
TEST_F(Selection, TheButtonWithoutAnImageAndTheBoxsOwnerAfterASelection) {
  std::wstring good = Image("s.png", 400, 320);
  std::string bad = folder_.Path("bad.png");
  WriteBytes(bad, "not an image");
  HWND dialog = nullptr, owner = nullptr;
  bool dialogEnabled = true, selectingAfter = true;
  HWND captureAfter = reinterpret_cast<HWND>(1);
  plat::backend::Cursor cursorAfter = plat::backend::Cursor::Cross;
  size_t entries = 99;
  driver::RunWinMain(L"", {[&] {
                             driver::DropFiles(Dialog(), {good, plat::base::FromUtf8(bad)});
                           },
                           [&] { Open(0); },
                           [&] {
                             dialog = Dialog();
                             Press(IDC_SELECTRECT);
                           },
                           [&] { driver::Click(Item(IDC_PREVIEW), 5, 5); }, [&] { Open(1); },
                           [&] {
                             HWND box = driver::FindTopLevel(L"Message");
                             if (box == nullptr) return;
                             owner = GetWindow(box, GW_OWNER);
                             dialogEnabled = IsWindowEnabled(dialog);
                             driver::Click(GetDlgItem(box, IDNO));
                           },
                           [&] { Press(IDC_SELECTRECT); },
                           [&] {
                             selectingAfter = viewState.selecting;
                             captureAfter = GetCapture();
                             cursorAfter = driver::CurrentCursor();
                             Press(IDC_CLEARALL);
                           },
                           [&] {
                             entries = ListEntries(Dialog()).size();
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(owner, dialog) << "the preview's top-level window";
  EXPECT_FALSE(dialogEnabled);
  EXPECT_FALSE(selectingAfter);
  EXPECT_EQ(captureAfter, nullptr);
  EXPECT_EQ(cursorAfter, plat::backend::Cursor::Arrow);
  EXPECT_EQ(entries, 0u) << "the controls stay clickable";
}

}  // namespace
