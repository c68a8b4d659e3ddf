// Pictures for people, written as PNG by the test driver. The image under edit: a landscape
// loaded, margins typed, the overlay shown and the zoom view at 2x; TAVRIN_EDIT_SCREENSHOT names
// where a person wants it (the README's docs/tavrin-dialog.png). The boxes of a trim run: the
// report of a run that could not trim every file, and the refusal of an empty crop; they go to
// the folder TAVRIN_SCREENSHOTS names (docs/trim-report.png, docs/empty-crop.png). Otherwise the
// pictures go to a temp folder and the tests only check that the scene is as described.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/base/layer/utf8.h"
#include "platform/user/testing.h"

#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

// Sky, sun, two mountain ridges and a lake, with a little grain: reads as a photograph.
uint32_t Landscape(int x, int y) {
  auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
  double r, g, b;
  double far = 340 + 55 * std::sin(x / 130.0) + 28 * std::sin(x / 47.0 + 2);
  double near = 540 + 38 * std::sin(x / 210.0 + 1) + 12 * std::sin(x / 33.0);
  if (y >= 650) {  // the lake mirrors the sky, darker, with ripples
    double t = (y - 650) / 150.0;
    double ripple = 10 * std::sin(y * 0.9 + std::sin(x / 23.0) * 2);
    r = mix(60, 30, t) + ripple, g = mix(100, 70, t) + ripple, b = mix(150, 110, t) + ripple;
  } else if (y >= near) {
    double t = (y - near) / 120.0;
    r = mix(70, 40, t), g = mix(125, 85, t), b = mix(60, 40, t);
  } else if (y >= far) {
    double t = (y - far) / 140.0;
    r = mix(105, 80, t), g = mix(120, 100, t), b = mix(150, 125, t);
  } else {
    double t = y / 450.0;
    r = mix(70, 190, t), g = mix(125, 215, t), b = mix(200, 240, t);
    double dx = x - 880, dy = y - 200, d = std::sqrt(dx * dx + dy * dy);
    if (d < 60) {
      r = 255, g = 238, b = 170;
    } else if (d < 160) {
      double glow = (160 - d) / 100;
      r = mix(r, 255, glow * 0.6), g = mix(g, 235, glow * 0.5), b = mix(b, 190, glow * 0.3);
    }
  }
  uint32_t seed = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  seed = seed * 1664525u + 1013904223u;
  double grain = static_cast<int>(seed >> 28) - 8;
  auto c = [&](double v) { return static_cast<uint32_t>(std::clamp(v + grain, 0.0, 255.0)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

class Screenshot : public ViewTest {};

TEST_F(Screenshot, TheImageUnderEditWithItsOverlayAndTheZoomView) {
  const char* wanted = std::getenv("TAVRIN_EDIT_SCREENSHOT");
  const std::string path = wanted != nullptr ? wanted : folder_.Path("tavrin-dialog.png");
  std::wstring photo = Image("湖.png", 1200, 800, Landscape);
  bool written = false;
  std::wstring size;
  driver::
      RunWinMain(L"",
                 {[&] {
                    driver::DropFiles(Dialog(), {photo, L"/photos/夏/b.jpg", L"/photos/夏/c.jpg"});
                  },
                  [&] { Open(0); },
                  [&] {
                    TypeMargins({{IDC_TOP, L"90"},
                                 {IDC_RIGHT, L"150"},
                                 {IDC_BOTTOM, L"120"},
                                 {IDC_LEFT, L"240"}});
                    Press(IDC_ZOOM2);
                  },
                  [&] {
                    size = ItemText(Dialog(), IDC_SIZE);
                    written = driver::WritePng(Dialog(), path);
                    driver::Key(VK_ESCAPE);
                  }});
  EXPECT_EQ(size, L"サイズ 0810*0590");
  EXPECT_TRUE(written);
  EXPECT_GT(ReadBytes(path).size(), 1000u);
}

// The same scene on a desktop at 150 % and 200 %, through the real window path: the program is
// GDI-scaled there, so every text and line is drawn at the display's resolution and the pictures
// are the device's pixels (docs/tavrin-dialog-150.png and -200.png, with TAVRIN_SCREENSHOTS).
TEST_F(Screenshot, TheDialogAtTheDesktopsScale) {
  const char* wanted = std::getenv("TAVRIN_SCREENSHOTS");
  const std::string dir = wanted != nullptr ? wanted : folder_.path();
  std::wstring photo = Image("湖.png", 1200, 800, Landscape);
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    ResetProgramState();
    const std::string path = dir + "/tavrin-dialog-" + std::to_string(dpi * 100 / 96) + ".png";
    bool written = false;
    int width = 0;
    driver::StartAtDpi(dpi);
    driver::RunWinMain(L"", {[&] {
                               driver::DropFiles(Dialog(), {photo, L"/photos/夏/b.jpg"});
                             },
                             [&] { Open(0); },
                             [&] {
                               TypeMargins({{IDC_TOP, L"90"}, {IDC_LEFT, L"240"}});
                               Press(IDC_ZOOM2);
                             },
                             [&] {
                               const uint32_t* pixels = nullptr;
                               int height = 0;
                               plat::user::TopLevelPixels(Dialog(), &pixels, &width, &height);
                               written = driver::WritePng(Dialog(), path);
                               driver::Key(VK_ESCAPE);
                             }});
    EXPECT_TRUE(written);
    // The picture is the device's pixels: the 96-DPI window at the display's scale.
    EXPECT_EQ(width, 801 * dpi / 96);
  }
}

TEST_F(Screenshot, TheBoxesOfATrimRun) {
  const char* wanted = std::getenv("TAVRIN_SCREENSHOTS");
  const std::string dir = wanted != nullptr ? wanted : folder_.path();
  for (const char* sub : {"写真", "旅行"}) std::filesystem::create_directories(folder_.Path(sub));
  std::wstring photo = Image("写真/湖.png", 1200, 800, Landscape);
  Image("写真/夕方.png", 300, 200, Landscape);
  Image("旅行/湖.png", 1200, 800, Landscape);
  WriteBytes(folder_.Path("写真/メモ.txt"), "not a picture\n");
  const std::vector<std::wstring> files = {photo, folder_.WidePath("写真/夕方.png"),
                                           folder_.WidePath("写真/メモ.txt"),
                                           folder_.WidePath("旅行/湖.png")};
  std::wstring emptyText, reportText;
  bool emptyWritten = false, reportWritten = false;
  driver::RunWinMain(L"", {[&] { driver::DropFiles(Dialog(), files); }, [&] { Press(IDOK); },
                           [&] {
                             HWND box = driver::ActiveWindow();
                             emptyText = driver::Text(GetDlgItem(box, 0xFFFF));
                             emptyWritten = driver::WritePng(box, dir + "/empty-crop.png");
                             driver::Key(VK_RETURN);
                           },
                           [&] { Open(0); },
                           [&] {
                             TypeMargins({{IDC_TOP, L"90"}, {IDC_LEFT, L"240"}});
                           },
                           [&] {
                             SetText(IDC_BACKUPDIR, folder_.WidePath("backup").c_str());
                             Press(IDOK);
                           },
                           [&] {
                             HWND box = driver::ActiveWindow();
                             reportText = driver::Text(GetDlgItem(box, 0xFFFF));
                             reportWritten = driver::WritePng(box, dir + "/trim-report.png");
                             driver::Key(VK_RETURN);
                           },
                           [&] { driver::Key(VK_ESCAPE); }});
  EXPECT_EQ(emptyText,
            L"切り抜く範囲がありません。ファイルをダブルクリックして画像を表示してください。");
  EXPECT_EQ(reportText.find(L"4 個のファイルのうち 2 個をトリムしました。"), 0u)
      << plat::base::ToUtf8(reportText);
  EXPECT_TRUE(emptyWritten);
  EXPECT_TRUE(reportWritten);
}

}  // namespace
