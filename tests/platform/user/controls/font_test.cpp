// WM_SETFONT and WM_GETFONT of the controls that draw text: the font given is the font kept, and
// with the redraw flag the control is drawn again in it at once, its text as high as the new
// font's (the dialog's rescaling gives every control a larger font this way).
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

HFONT DialogFont(LONG height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
}

// Rows of the client area (inside a button's edges) holding text-coloured, near black, pixels.
int InkRows(HWND w) {
  RECT rc{};
  GetClientRect(w, &rc);
  int top = -1, bottom = -1;
  for (int y = 3; y < rc.bottom - 3; ++y)
    for (int x = 4; x < rc.right - 4; ++x)
      if ((plat::testing::ClientPixel(w, x, y) & 0xFFFFFF) < 0x404040) {
        if (top < 0) top = y;
        bottom = y;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

class FontTest : public ControlTest {};

TEST_F(FontTest, SetFontKeepsTheFontAndRedrawsInIt) {
  struct Row {
    const char* what;
    const wchar_t* cls;
    DWORD style;
  };
  const Row rows[] = {{"static", L"STATIC", SS_LEFT},
                      {"button", L"BUTTON", BS_PUSHBUTTON},
                      {"edit", L"EDIT", ES_AUTOHSCROLL},
                      {"list box", L"LISTBOX", LBS_NOINTEGRALHEIGHT}};
  HFONT small = DialogFont(-12), large = DialogFont(-24);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HWND c = nullptr;
    int smallRows = 0, largeRows = 0;
    bool invalidated = false;
    RunSteps(
        [&] {
          MakeParent();
          c = Child(r.cls, L"下の田", r.style, 10, 10, 200, 70, 7);
          if (std::wstring(r.cls) == L"LISTBOX")
            SendMessageW(c, LB_ADDSTRING, 0, (LPARAM)L"下の田");
          SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(small), FALSE);
        },
        {[&] {
          smallRows = InkRows(c);
          SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
          invalidated = GetUpdateRect(c, nullptr, FALSE) != FALSE;
          EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), large);
          UpdateWindow(c);
          largeRows = InkRows(c);
          DestroyWindow(parent_);
        }});
    EXPECT_TRUE(invalidated) << "redraw TRUE repaints the control";
    EXPECT_GT(smallRows, 6);
    EXPECT_GE(largeRows, smallRows * 2 - 2) << "drawn at the new height";
  }
  DeleteObject(small);
  DeleteObject(large);
}

}  // namespace
}  // namespace ctltest
