// The four margin boxes: each change of text moves one crop edge (the left box on EN_CHANGE, the
// others on EN_UPDATE), the size label follows, a refused margin beeps and changes nothing, and
// the spin arrows and typing reach the same handlers.
#include "platform/backend/layer/backend.h"
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Margins : public ViewTest {
 protected:
  // A flat 1920 x 1080 picture: quick to write, and the numbers of the examples.
  std::wstring Photo() {
    return Image("photo.png", 1920, 1080, [](int, int) { return 0xFF406080u; });
  }
};

struct Crop {
  int left, top, right, bottom;
  bool operator==(const Crop& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  friend std::ostream& operator<<(std::ostream& os, const Crop& c) {
    return os << "(" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << ")";
  }
};
Crop CropNow() {
  return {viewState.cropLeft, viewState.cropTop, viewState.cropRight, viewState.cropBottom};
}

TEST_F(Margins, EachBoxMovesItsEdgeAndTheLabelFollows) {
  struct Step {
    int box;
    const wchar_t* text;
    Crop crop;
    const wchar_t* label;
    bool beep;
  };
  const Step steps[] = {
      {IDC_RIGHT, L"100", {0, 0, 1820, 1080}, L"サイズ 1820*1080", false},
      // Typed digit by digit: every digit applies until the margin no longer fits.
      {IDC_LEFT, L"5", {5, 0, 1820, 1080}, L"サイズ 1815*1080", false},
      {IDC_LEFT, L"50", {50, 0, 1820, 1080}, L"サイズ 1770*1080", false},
      {IDC_LEFT, L"500", {500, 0, 1820, 1080}, L"サイズ 1320*1080", false},
      {IDC_LEFT, L"5000", {500, 0, 1820, 1080}, L"サイズ 1320*1080", true},
      {IDC_LEFT, L"0012", {12, 0, 1820, 1080}, L"サイズ 1808*1080", false},
      {IDC_LEFT, L"1000", {1000, 0, 1820, 1080}, L"サイズ 0820*1080", false},
      {IDC_RIGHT, L"1000", {1000, 0, 920, 1080}, L"サイズ -0080*1080", false},
      {IDC_TOP, L"1080", {1000, 1080, 920, 1080}, L"サイズ -0080*0000", false},
      {IDC_BOTTOM, L"80", {1000, 1080, 920, 1000}, L"サイズ -0080*-0080", false},
      {IDC_BOTTOM, L"1081", {1000, 1080, 920, 1000}, L"サイズ -0080*-0080", true},
      {IDC_LEFT, L"", {0, 1080, 920, 1000}, L"サイズ 0920*-0080", false},  // a cleared box is 0
  };
  std::vector<Crop> crops;
  std::vector<std::wstring> labels, texts;
  std::vector<size_t> beeps;
  std::vector<bool> previewKept, zoomKept;
  ViewState afterRight{};
  driver::RunWinMain(Photo(), {[&] { Open(0); },
                               [&] {
                                 for (const Step& s : steps) {
                                   std::vector<uint32_t> preview = Pixels(Item(IDC_PREVIEW));
                                   std::vector<uint32_t> zoom = Pixels(Item(IDC_ZOOMVIEW));
                                   SetText(s.box, s.text);
                                   if (&s == &steps[0]) afterRight = viewState;
                                   crops.push_back(CropNow());
                                   labels.push_back(ItemText(Dialog(), IDC_SIZE));
                                   texts.push_back(ItemText(Dialog(), s.box));
                                   beeps.push_back(driver::Beeps().size());
                                   previewKept.push_back(Pixels(Item(IDC_PREVIEW)) == preview);
                                   zoomKept.push_back(Pixels(Item(IDC_ZOOMVIEW)) == zoom);
                                 }
                                 driver::Key(VK_ESCAPE);
                               }});
  ASSERT_EQ(crops.size(), std::size(steps));
  size_t beepsSoFar = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::PrintToString(std::wstring(s.text)) + " into " + std::to_string(s.box));
    EXPECT_EQ(crops[i], s.crop);
    EXPECT_EQ(labels[i], s.label);
    EXPECT_EQ(texts[i], s.text) << "the box keeps the text, also one it refused";
    EXPECT_EQ(beeps[i], beepsSoFar + (s.beep ? 1 : 0));
    beepsSoFar = beeps[i];
    if (s.beep) {
      EXPECT_TRUE(previewKept[i]) << "a refused margin draws nothing";
      EXPECT_TRUE(zoomKept[i]);
    } else {
      EXPECT_FALSE(previewKept[i] && zoomKept[i]) << "an applied margin redraws";
    }
  }
  for (const auto& b : driver::Beeps()) {
    EXPECT_EQ(b.freq, 1000u);
    EXPECT_EQ(b.ms, 200u);
  }
  // The first step in full: 1920 x 1080 fitted 278 pixels wide.
  EXPECT_EQ(afterRight.viewCropRight, afterRight.viewWidth * 1820 / 1920);
  EXPECT_EQ(afterRight.focusX, 1820);
  EXPECT_EQ(afterRight.focusY, 540);
  EXPECT_EQ(afterRight.zoomTarget, IDC_RIGHT);
}

// Each box acts on its own notification code only, and on nothing while a selection runs; the
// results are the dialog procedure's.
TEST_F(Margins, OnlyTheirOwnNotificationAndNotWhileSelecting) {
  std::vector<INT_PTR> results;
  Crop crop{};
  driver::RunWinMain(Photo(), {[&] { Open(0); },
                               [&] {
                                 HWND d = Dialog();
                                 SetText(IDC_TOP, L"99999");  // refused: beeps once
                                 driver::ClearBeeps();
                                 results = {ChangeLeftMargin(d, EN_UPDATE),
                                            ChangeTopMargin(d, EN_CHANGE),
                                            ChangeRightMargin(d, EN_CHANGE),
                                            ChangeBottomMargin(d, EN_CHANGE),
                                            ChangeTopMargin(d, EN_SETFOCUS),
                                            ChangeTopMargin(d, EN_UPDATE),
                                            ChangeLeftMargin(d, EN_CHANGE)};
                                 viewState.selecting = true;
                                 results.push_back(ChangeTopMargin(d, EN_UPDATE));
                                 SetText(IDC_LEFT, L"700");
                                 crop = CropNow();
                                 viewState.selecting = false;
                                 driver::Key(VK_ESCAPE);
                               }});
  EXPECT_EQ(results, (std::vector<INT_PTR>{0, 0, 0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(driver::Beeps().size(), 1u) << "only the acted-on refusal beeps";
  EXPECT_EQ(crop, (Crop{0, 0, 1920, 1080})) << "text typed while selecting moves nothing";
}

// A number box takes a paste as it is (ES_NUMBER stops only typed letters); the handler then
// refuses the text as it refuses any that is no margin: one beep, nothing moves.
TEST_F(Margins, APasteThatIsNoNumberBeepsAndMovesNothing) {
  std::wstring text;
  Crop crop{};
  driver::RunWinMain(Photo(), {[&] { Open(0); },
                               [&] {
                                 plat::backend::Current()->SetClipboardText(L"12ab");
                                 HWND top = Item(IDC_TOP);
                                 SetFocus(top);
                                 SendMessageW(top, EM_SETSEL, 0, -1);
                                 driver::ClearBeeps();
                                 driver::Chord({VK_CONTROL}, 'V');
                               },
                               [&] {
                                 text = ItemText(Dialog(), IDC_TOP);
                                 crop = CropNow();
                                 driver::Key(VK_ESCAPE);
                               }});
  EXPECT_EQ(text, L"12ab");
  EXPECT_EQ(crop, (Crop{0, 0, 1920, 1080}));
  ASSERT_EQ(driver::Beeps().size(), 1u);
  EXPECT_EQ(driver::Beeps()[0].freq, 1000u);
}

// The spin arrows write the box, which runs the handler; they wrap at the ends of the range.
// Typing reaches the handler once per keystroke, and clearing a box to type anew does not beep.
TEST_F(Margins, SpinArrowsWrapAndTypingAppliesEachDigit) {
  std::vector<Crop> crops;
  std::vector<std::wstring> texts;
  auto arrow = [](int spin, bool up) {
    RECT r = ClientOf(Item(spin));
    driver::Click(Item(spin), r.right / 2, up ? 1 : r.bottom - 2);
  };
  auto record = [&](int box) {
    crops.push_back(CropNow());
    texts.push_back(ItemText(Dialog(), box));
  };
  driver::RunWinMain(Photo(), {[&] { Open(0); },
                               [&] {
                                 SetText(IDC_TOP, L"1080");
                                 arrow(IDC_TOPSPIN, true);
                               },
                               [&] {
                                 record(IDC_TOP);
                                 arrow(IDC_LEFTSPIN, false);
                               },
                               [&] {
                                 record(IDC_LEFT);
                                 arrow(IDC_LEFTSPIN, true);
                               },
                               [&] {
                                 record(IDC_LEFT);
                                 driver::Click(Item(IDC_RIGHT));
                                 driver::Key(VK_END);
                                 driver::Key(VK_BACK);
                               },
                               [&] {
                                 record(IDC_RIGHT);
                                 driver::Type(L"25");
                               },
                               [&] {
                                 record(IDC_RIGHT);
                                 driver::Key(VK_ESCAPE);
                               }});
  ASSERT_EQ(crops.size(), 5u);
  EXPECT_EQ(crops[0], (Crop{0, 0, 1920, 1080})) << "up at the top of the range wraps to 0";
  EXPECT_EQ(texts[0], L"0");
  EXPECT_EQ(crops[1], (Crop{1920, 0, 1920, 1080})) << "down at 0 wraps to the width";
  EXPECT_EQ(texts[1], L"1920");
  EXPECT_EQ(crops[2], (Crop{0, 0, 1920, 1080}));
  EXPECT_EQ(texts[2], L"0");
  EXPECT_EQ(crops[3], (Crop{0, 0, 1920, 1080})) << "the cleared box reads 0";
  EXPECT_EQ(texts[3], L"");
  EXPECT_EQ(crops[4], (Crop{0, 0, 1895, 1080}));
  EXPECT_EQ(texts[4], L"25");
  EXPECT_TRUE(driver::Beeps().empty());
}

// The wheel over a margin box or its spinner steps the margin a notch at a time, and the crop edge
// and the label follow as they do for the arrows.
TEST_F(Margins, TheWheelOverABoxOrItsSpinnerMovesTheMargin) {
  std::vector<Crop> crops;
  std::vector<std::wstring> labels;
  auto record = [&] {
    crops.push_back(CropNow());
    labels.push_back(ItemText(Dialog(), IDC_SIZE));
  };
  driver::RunWinMain(Photo(),
                     {[&] { Open(0); }, [&] { driver::Wheel(Item(IDC_LEFTSPIN), 240, 4, 4); },
                      [&] {
                        record();
                        driver::Wheel(Item(IDC_TOP), 120, 4, 4);
                      },
                      [&] {
                        record();
                        driver::Wheel(Item(IDC_LEFT), -120, 4, 4);
                      },
                      [&] {
                        record();
                        driver::Key(VK_ESCAPE);
                      }});
  ASSERT_EQ(crops.size(), 3u);
  EXPECT_EQ(crops[0], (Crop{2, 0, 1920, 1080}));
  EXPECT_EQ(labels[0], L"サイズ 1918*1080");
  EXPECT_EQ(crops[1], (Crop{2, 1, 1920, 1080}));
  EXPECT_EQ(labels[1], L"サイズ 1918*1079");
  EXPECT_EQ(crops[2], (Crop{1, 1, 1920, 1080}));
  EXPECT_TRUE(driver::Beeps().empty());
}

// A probe point the mapping refuses (possible only when the range no longer describes the image)
// keeps the previous view edge; the crop edge, the focus and the label still follow.
TEST_F(Margins, ARefusedMappingKeepsThePreviousViewEdge) {
  ViewState before{}, after{};
  std::wstring label;
  driver::RunWinMain(Photo(), {[&] { Open(0); },
                               [&] {
                                 SetText(IDC_LEFT, L"100");
                                 before = viewState;
                                 SendDlgItemMessageW(Dialog(), IDC_LEFTSPIN, UDM_SETRANGE32, 0,
                                                     5000);
                                 SetText(IDC_LEFT, L"3000");
                                 after = viewState;
                                 label = ItemText(Dialog(), IDC_SIZE);
                                 driver::Key(VK_ESCAPE);
                               }});
  EXPECT_EQ(after.cropLeft, 3000);
  EXPECT_EQ(after.viewCropLeft, before.viewCropLeft);
  EXPECT_EQ(after.focusX, 3000);
  EXPECT_EQ(after.zoomTarget, IDC_LEFT);
  EXPECT_EQ(label, L"サイズ -1080*1080");
}

}  // namespace
