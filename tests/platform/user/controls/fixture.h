// A plain parent window for the control tests: it records what its controls tell it (commands,
// notifications, scroll messages, WM_VKEYTOITEM) together with the control's text at that moment,
// and answers WM_VKEYTOITEM and UDN_DELTAPOS as a test asks. No dialog manager is involved.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/driver.h"
#include "platform/win32.h"

namespace ctltest {

struct Event {
  UINT msg;   // WM_COMMAND, WM_NOTIFY, WM_VSCROLL, WM_HSCROLL, WM_VKEYTOITEM, WM_LBUTTONDOWN
  int id;     // control id (WM_COMMAND/WM_NOTIFY), or 0
  int code;   // notification code, scroll code, or the key of WM_VKEYTOITEM
  int value;  // scroll position, NMUPDOWN::iPos, the caret index of WM_VKEYTOITEM
  std::wstring text;  // the sending control's text when the event arrived
};

struct ParentState {
  std::vector<Event> events;
  LRESULT vkeyReply = -1;
  LRESULT deltaReply = 0;
  HWND lastVKeyList = nullptr;
  std::vector<UINT> colorAsks;  // WM_CTLCOLOR* messages received
  HBRUSH colorBrush = nullptr;  // answer to every WM_CTLCOLOR* when set
};

inline ParentState& Parent() {
  static ParentState state;
  return state;
}

inline std::wstring WindowText(HWND w) {
  wchar_t buf[512] = {};
  GetWindowTextW(w, buf, 512);
  return buf;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ParentState& p = Parent();
  switch (msg) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      p.events.push_back({msg, LOWORD(wParam), HIWORD(wParam), 0, from ? WindowText(from) : L""});
      return 0;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
      p.events.push_back(
          {msg, static_cast<int>(nm->hdr.idFrom), static_cast<int>(nm->hdr.code), nm->iPos, L""});
      return p.deltaReply;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      p.events.push_back({msg, 0, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), L""});
      return 0;
    case WM_VKEYTOITEM:
      p.lastVKeyList = reinterpret_cast<HWND>(lParam);
      p.events.push_back({msg, 0, LOWORD(wParam), HIWORD(wParam), L""});
      return p.vkeyReply;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      p.colorAsks.push_back(msg);
      if (p.colorBrush) return reinterpret_cast<LRESULT>(p.colorBrush);
      break;
    case WM_LBUTTONDOWN:
      p.events.push_back({msg, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), L""});
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A COLORREF (0x00BBGGRR) as a screen pixel (0x00RRGGBB).
inline uint32_t Pixel(COLORREF c) {
  return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 |
         GetBValue(c);
}

inline std::vector<int> Codes(UINT msg) {
  std::vector<int> out;
  for (const Event& e : Parent().events)
    if (e.msg == msg) out.push_back(e.code);
  return out;
}

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend::Select("headless");
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = ParentProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = L"ControlTestParent";
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      registered = RegisterClassW(&wc) != 0;
    }
    Parent() = ParentState{};
  }

  // Creates the parent window; used inside the body given to Run, or directly.
  HWND MakeParent() {
    parent_ = CreateWindowExW(0, L"ControlTestParent", L"controls", WS_POPUP | WS_VISIBLE, 0, 0,
                              400, 300, nullptr, nullptr, nullptr, nullptr);
    return parent_;
  }

  HWND Child(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
             int id, DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  // Runs 'setup' and then a message loop in the headless backend while the driver plays the steps.
  plat::testing::RunResult RunSteps(const std::function<void()>& setup,
                                    std::vector<plat::testing::Step> steps) {
    return plat::testing::Run(
        [&] {
          setup();
          MSG m;
          while (GetMessageW(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
          }
          return 0;
        },
        std::move(steps));
  }

  void TearDown() override {
    if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
    parent_ = nullptr;
  }

  void Clear() { Parent().events.clear(); }

  HWND parent_ = nullptr;
};

}  // namespace ctltest
