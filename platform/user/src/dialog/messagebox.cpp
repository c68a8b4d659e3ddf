// MessageBoxW: a modal dialog built from an in-memory template, laid out from the measured text in
// the message-box font as Wine lays its boxes out, with the icon in a static child, the buttons of
// the MB_ type, the platform's answers for Esc and the close box, and the box centred on the
// screen.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/layer/scale.h"
#include "platform/gdi/layer/target.h"
#include "platform/kernel/kernel.h"
#include "platform/user/layer/access.h"
#include "platform/user/src/dialog/dialog_internal.h"

namespace plat::dialog {
namespace {

const int kTextId = 0xFFFF;
const int kIconId = 1088;  // the icon's static, as the platform numbers it
const wchar_t kFace[] = L"MS Shell Dlg";
const wchar_t kIconProp[] = L"plat.box.icon";
const wchar_t kIconProcProp[] = L"plat.box.iconproc";

enum class Icon { None, Error, Question, Warning, Information };

struct Box {
  std::wstring text;
  HWND owner = nullptr;
  Icon icon = Icon::None;
  std::vector<int> ids;
  bool hasCancel = false;
};

const wchar_t* ButtonText(int id) {
  switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case IDTRYAGAIN: return L"Try Again";
    case IDCONTINUE: return L"Continue";
    default: return L"";
  }
}

// The order is both the left-to-right order on screen and what the MB_DEFBUTTON index counts. The
// list is never empty, so ids[0] exists.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return Icon::Error;
    case MB_ICONQUESTION: return Icon::Question;
    case MB_ICONEXCLAMATION: return Icon::Warning;
    case MB_ICONASTERISK: return Icon::Information;
    default: return Icon::None;
  }
}

uint32_t Blend(uint32_t dst, uint32_t src, float a) {
  if (a <= 0.f) return dst;
  if (a >= 1.f) return src;
  auto ch = [&](int shift) {
    float d = static_cast<float>((dst >> shift) & 0xFF),
          s = static_cast<float>((src >> shift) & 0xFF);
    return static_cast<uint32_t>(std::lround(s * a + d * (1.f - a))) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Projects the point on the line and clamps t to the segment, which rounds the stroke ends. The
// two end points must differ, since the squared length is the divisor. From (10, 22) to the
// segment (10, 10)-(22, 22), t is 144 / 288 = 0.5, the nearest point is (16, 16) and the distance
// about 8.5.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay;
  float t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy);
  t = std::clamp(t, 0.f, 1.f);
  float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Coverage of a 32 x 32 shape at device pixel (x, y) of an icon drawn `scale` times that size,
// from 4 x 4 samples.
template <typename Inside>
float Coverage(int x, int y, Inside inside, float scale = 1.f) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      if (inside((x + (sx + 0.5f) / 4.f) / scale, (y + (sy + 0.5f) / 4.f) / scale)) ++hits;
  return hits / 16.f;
}

// The standard icons, drawn into the DC's pixels: a blue disc with "?" or "i", a red disc with a
// white cross, a yellow triangle with "!".
void DrawBoxIcon(HDC dc, const RECT& at, Icon icon) {
  gdi::Target t;
  if (icon == Icon::None || !gdi::GetTarget(dc, &t)) return;
  auto disc = [](float x, float y) {
    return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 15.5f * 15.5f;
  };
  auto triangle = [](float x, float y) {
    if (y < 2 || y > 30) return false;
    float half = (y - 2) * 15.f / 28.f;
    return std::fabs(x - 16) <= half;
  };
  auto cross = [](float x, float y) {
    return SegmentDistance(x, y, 10, 10, 22, 22) <= 2.2f ||
           SegmentDistance(x, y, 22, 10, 10, 22) <= 2.2f;
  };
  uint32_t body = icon == Icon::Error ? 0xD42A2A : icon == Icon::Warning ? 0xF2C218 : 0x1E5FC8;
  // A GDI-scaled box has its pixels at the display's resolution: the icon is drawn at that size.
  float scale = static_cast<float>(t.dpi) / base::kUnscaled;
  int x0 = static_cast<int>(base::ToDevice(t.origin.x + at.left, t.dpi));
  int y0 = static_cast<int>(base::ToDevice(t.origin.y + at.top, t.dpi));
  int size = static_cast<int>(base::ToDevice(32, t.dpi));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int bx = x0 + x, by = y0 + y;
      if (bx < t.clip.left || bx >= t.clip.right || by < t.clip.top || by >= t.clip.bottom)
        continue;
      uint32_t* p = t.Pixel(bx, by);
      float a =
          icon == Icon::Warning ? Coverage(x, y, triangle, scale) : Coverage(x, y, disc, scale);
      *p = Blend(*p, body, a);
      if (icon == Icon::Error) *p = Blend(*p, 0xFFFFFF, Coverage(x, y, cross, scale));
    }
  }
  if (icon == Icon::Error) return;
  const wchar_t* glyph = icon == Icon::Question ? L"?" : icon == Icon::Warning ? L"!" : L"i";
  HFONT f =
      CreateFontW(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFace);
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, icon == Icon::Warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT r = at;
  if (icon == Icon::Warning) r.top += 4;
  DrawTextW(dc, glyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (old) SelectObject(dc, old);
  if (f) DeleteObject(f);
}

// Measures in the font the dialog answers to WM_GETFONT. Lines that all fit in maxWidth keep their
// natural size; otherwise DrawTextW works out a wrapped one. Without a DC the size is zero.
SIZE MeasureText(HWND dlg, const std::wstring& text, int maxWidth) {
  SIZE out{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return out;
  HFONT font = (HFONT)SendMessageW(dlg, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
  // Line by line first: a text that fits needs no wrapping.
  size_t start = 0;
  int lines = 0;
  bool fits = true;
  // With <=, an empty text still counts as one line, and a text ending in a line feed gets a last
  // empty line.
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    size_t len = end - start;
    if (len && text[start + len - 1] == L'\r') --len;
    SIZE sz{0, 0};
    if (len) GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(len), &sz);
    out.cx = std::max(out.cx, sz.cx);
    ++lines;
    if (sz.cx > maxWidth) fits = false;
    start = end + 1;
  }
  out.cy = lines * lineHeight;
  if (!fits) {
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    // A single word wider than maxWidth can widen the calculated rectangle, so the width is capped
    // again. The height is at least one line, as out.cy still holds lines * lineHeight here.
    out.cx = std::min<LONG>(std::max<LONG>(r.right - r.left, 1), maxWidth);
    out.cy = std::max<LONG>(r.bottom - r.top, out.cy / std::max(lines, 1));
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

// The icon's static paints the icon the box asked for; everything else is the static's own.
LRESULT CALLBACK IconProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kIconProcProp));
  Icon icon = static_cast<Icon>(reinterpret_cast<INT_PTR>(GetPropW(hwnd, kIconProp)));
  if (!old) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      DrawBoxIcon(dc, RECT{0, 0, 32, 32}, icon);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      RemovePropW(hwnd, kIconProp);
      RemovePropW(hwnd, kIconProcProp);
      break;
    default: break;
  }
  return CallWindowProcW(old, hwnd, msg, wp, lp);
}

int ButtonTextWidth(HWND dlg, const std::vector<int>& ids) {
  int widest = 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HFONT font = (HFONT)SendMessageW(dlg, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  for (int id : ids) {
    const wchar_t* t = ButtonText(id);
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, t, static_cast<int>(wcslen(t)), &sz);
    widest = std::max<int>(widest, sz.cx);
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return widest;
}

// The layout Wine gives its boxes, measured by tools/wine/dialog-probe.cpp ("box") for texts of
// many lengths, icons or none, one to three buttons, at 96 and 144 DPI: margins of two average
// characters at the sides and 8 pixels above, between and below; the text wrapped at 44 average
// characters (176 dialog units) and its static as wide as the box allows; a 32-pixel icon centred
// on the text's height (or the text on the icon's); buttons two lines high and twice as wide as
// their widest text, at least four lines, a third of a button apart, centred on the box's window
// width; the box as wide as its text or its row of buttons (with a gap's room at each end).
void Layout(HWND dlg, Box* box) {
  RECT u{0, 0, 4, 8};
  MapDialogRect(dlg, &u);  // one base unit each way
  int ux = std::max<LONG>(u.right, 1);
  TEXTMETRICW tm{};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = (HFONT)SendMessageW(dlg, WM_GETFONT, 0, 0);
    HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
    if (!dc || !GetTextMetricsW(dc, &tm)) tm.tmHeight = 12;
    if (old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
  }
  int line = std::max<int>(tm.tmHeight, 1);
  const int margin = 2 * ux, gapY = 8, iconSize = box->icon == Icon::None ? 0 : 32;
  SIZE text = MeasureText(dlg, box->text, 44 * ux);
  int textX = margin + (iconSize ? iconSize + margin : 0);
  int textY = gapY, iconY = gapY;
  if (iconSize && text.cy < iconSize) textY += (iconSize - text.cy) / 2;
  if (iconSize && text.cy > iconSize) iconY += (text.cy - iconSize) / 2;
  int contentBottom = std::max<int>(textY + text.cy, iconSize ? iconY + iconSize : 0);

  int n = static_cast<int>(box->ids.size());
  int bh = 2 * line, bw = std::max(4 * line, 2 * ButtonTextWidth(dlg, box->ids)), gap = bw / 3;
  int rowWidth = n * bw + (n - 1) * gap;
  int buttonsY = contentBottom + gapY;
  int clientW = std::max<int>(textX + text.cx + margin, rowWidth + 2 * gap + margin);
  int clientH = buttonsY + bh + gapY;

  RECT wr{0, 0, clientW, clientH};
  AdjustWindowRectEx(&wr, GetWindowLongW(dlg, GWL_STYLE), FALSE, GetWindowLongW(dlg, GWL_EXSTYLE));
  int w = wr.right - wr.left, h = wr.bottom - wr.top;

  if (HWND i = GetDlgItem(dlg, kIconId)) MoveWindow(i, margin, iconY, iconSize, iconSize, FALSE);
  if (HWND t = GetDlgItem(dlg, kTextId))
    MoveWindow(t, textX, textY, clientW - textX - margin, text.cy, FALSE);
  int x = (w - rowWidth) / 2;
  for (int id : box->ids) {
    if (HWND b = GetDlgItem(dlg, id)) MoveWindow(b, x, buttonsY, bw, bh, FALSE);
    x += bw + gap;
  }

  // Centred on the screen whatever the owner, as the platform has always placed message boxes.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int px = std::max(0, (sw - w) / 2), py = std::max(0, (sh - h) / 2);
  SetWindowPos(dlg, nullptr, px, py, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// To a screen reader a message box is an alert, named by its caption; its text is the label in it.
void DescribeBox(HWND dlg, plat::access::Description* d) {
  DescribeByCaption(dlg, plat::access::Role::Alert, d);
}
const plat::access::Describer kBoxAccess{DescribeBox, nullptr};

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Box* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      box = reinterpret_cast<Box*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      plat::access::DescribeWindow(dlg, &kBoxAccess);
      if (HWND icon = GetDlgItem(dlg, kIconId)) {
        SetPropW(icon, kIconProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(box->icon)));
        SetPropW(icon, kIconProcProp,
                 reinterpret_cast<HANDLE>(GetWindowLongPtrW(icon, GWLP_WNDPROC)));
        SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconProc));
      }
      Layout(dlg, box);
      LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
      HWND first = GetDlgItem(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : box->ids[0]);
      SendMessageW(dlg, WM_NEXTDLGCTL, (WPARAM)first, TRUE);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!box) return FALSE;
      int id = LOWORD(wp);
      // Esc and the close box: Cancel where there is one; a lone OK answers IDOK; otherwise no
      // answer is possible that way.
      if (id == IDCANCEL && !box->hasCancel) {
        if (box->ids.size() == 1 && box->ids[0] == IDOK) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (std::find(box->ids.begin(), box->ids.end(), id) != box->ids.end()) EndDialog(dlg, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace
}  // namespace plat::dialog

using namespace plat::dialog;

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // An owner that is not a window fails the call with ERROR_INVALID_WINDOW_HANDLE; the result is the
  // documented failure, 0 (Wine was seen to return -1 there).
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Box box;
  box.text = text ? text : L"";
  box.owner = owner;
  box.icon = IconOf(type);
  box.ids = ButtonsOf(type);
  box.hasCancel = std::find(box.ids.begin(), box.ids.end(), IDCANCEL) != box.ids.end();
  size_t defIndex = ((type & MB_DEFMASK) >> 8);
  if (defIndex >= box.ids.size()) defIndex = 0;

  // Without a Cancel answer only a lone OK may be closed; the others get no close box.
  bool closable = box.hasCancel || box.ids.size() == 1;
  DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_NOIDLEMSG;
  if (closable) style |= WS_SYSMENU;

  DialogTemplate t = LayerDialog(style, 0, 0, caption ? caption : L"Error");
  t.pointSize = 8;  // the message font: 8 points, where the layer's own dialogs have 9
  if (box.icon != Icon::None)
    t.items.push_back(
        PredefinedItem(WS_CHILD | WS_VISIBLE | SS_ICON, 0x0082, static_cast<WORD>(kIconId), L""));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0x0082,
                                   static_cast<WORD>(kTextId), box.text));
  for (size_t i = 0; i < box.ids.size(); ++i) {
    DWORD bs =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) bs |= WS_GROUP;
    t.items.push_back(
        PredefinedItem(bs, 0x0080, static_cast<WORD>(box.ids[i]), ButtonText(box.ids[i])));
  }
  std::vector<BYTE> bytes = WriteTemplate(t);
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                      owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  return r > 0 ? static_cast<int>(r) : 0;
}
