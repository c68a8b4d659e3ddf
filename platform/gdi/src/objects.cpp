// GDI handles: the object table (pens, brushes, fonts, bitmaps), stock objects, device contexts
// with their attributes and clipping, and the door other rooms draw through.
#include <sys/mman.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/base/layer/pixels.h"
#include "platform/gdi/src/internal.h"
#include "platform/kernel/layer/dpi.h"

namespace plat::gdi {

namespace {

struct Tables {
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
  std::unordered_map<uintptr_t, std::unique_ptr<Dc>> dcs;
  uintptr_t next = 0x10000;
  Object* stock[20] = {};
  Object* sysBrushes[31] = {};
  Object* defaultBitmap = nullptr;
  int screenW = 1920, screenH = 1080;  // GetDeviceCaps(HORZRES/VERTRES), the one screen
};

Tables& T() {
  static Tables t;
  return t;
}

uintptr_t NewId() {
  uintptr_t id = T().next;
  T().next += 0x10;
  return id;
}

void* HandleOf(const Object* o) { return o ? o->handle : nullptr; }

Object* AddObject(std::unique_ptr<Object> o, void** handle) {
  uintptr_t id = NewId();
  Object* raw = o.get();
  raw->handle = reinterpret_cast<void*>(id);
  T().objects.emplace(id, std::move(o));
  *handle = reinterpret_cast<void*>(id);
  return raw;
}

template <typename H>
H Add(std::unique_ptr<Object> o) {
  void* h = nullptr;
  AddObject(std::move(o), &h);
  return static_cast<H>(h);
}

std::unique_ptr<Object> MakePen(int style, COLORREF color) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Pen;
  o->style = style;
  o->color = color & 0xFFFFFFu;
  return o;
}

std::unique_ptr<Object> MakeBrush(int style, COLORREF color, int hatch) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Brush;
  o->style = style;
  o->color = color & 0xFFFFFFu;
  o->hatch = hatch;
  return o;
}

std::unique_ptr<Object> MakeFont(const LOGFONTW& lf) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Font;
  o->lf = lf;
  return o;
}

LOGFONTW StockFont(LONG height, LONG weight, const wchar_t* face, BYTE pitch) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

Object* Stock(int i) {
  Tables& t = T();
  if (i < 0 || i >= 20) return nullptr;
  if (t.stock[i]) return t.stock[i];
  std::unique_ptr<Object> o;
  switch (i) {
    case WHITE_BRUSH: o = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0); break;
    case LTGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(192, 192, 192), 0); break;
    case GRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(128, 128, 128), 0); break;
    case DKGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(64, 64, 64), 0); break;
    case BLACK_BRUSH: o = MakeBrush(BS_SOLID, RGB(0, 0, 0), 0); break;
    case NULL_BRUSH: o = MakeBrush(BS_NULL, 0, 0); break;
    case WHITE_PEN: o = MakePen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = MakePen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: o = MakePen(PS_NULL, 0); break;
    case DC_BRUSH: o = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0); break;
    case DC_PEN: o = MakePen(PS_SOLID, RGB(0, 0, 0)); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      o = MakeFont(StockFont(16, FW_NORMAL, L"Courier New", FIXED_PITCH | FF_MODERN));
      break;
    case ANSI_VAR_FONT:
      o = MakeFont(StockFont(13, FW_NORMAL, L"MS Sans Serif", VARIABLE_PITCH | FF_SWISS));
      break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      o = MakeFont(StockFont(16, FW_BOLD, L"System", VARIABLE_PITCH | FF_SWISS));
      break;
    case DEFAULT_GUI_FONT:
      o = MakeFont(StockFont(-11, FW_NORMAL, L"MS Shell Dlg", VARIABLE_PITCH | FF_SWISS));
      break;
    default: return nullptr;
  }
  o->stock = true;
  void* h = nullptr;
  t.stock[i] = AddObject(std::move(o), &h);
  return t.stock[i];
}

// A memory DC starts with a 1 x 1 stock bitmap, as on the platform; nothing can be drawn into it.
Object* DefaultBitmap() {
  Tables& t = T();
  if (!t.defaultBitmap) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Bitmap;
    o->stock = true;
    o->width = o->height = 1;
    void* h = nullptr;
    t.defaultBitmap = AddObject(std::move(o), &h);
  }
  return t.defaultBitmap;
}

void Hold(Object* o) {
  if (o) ++o->refs;
}

void Drop(Object* o) {
  if (!o) return;
  --o->refs;
  if (o->kind == Kind::Bitmap && o->refs <= 0) o->selectedInto = nullptr;
}

void HoldState(DcState& s) {
  Hold(s.pen);
  Hold(s.brush);
  Hold(s.font);
  Hold(s.bitmap);
}

void DropState(DcState& s) {
  Drop(s.pen);
  Drop(s.brush);
  Drop(s.font);
  Drop(s.bitmap);
}

HDC NewDc(std::unique_ptr<Dc> dc) {
  dc->s.pen = Stock(BLACK_PEN);
  dc->s.brush = Stock(WHITE_BRUSH);
  dc->s.font = Stock(SYSTEM_FONT);
  if (dc->memory) dc->s.bitmap = DefaultBitmap();
  HoldState(dc->s);
  uintptr_t id = NewId();
  T().dcs.emplace(id, std::move(dc));
  return reinterpret_cast<HDC>(id);
}

void FreeDc(HDC h) {
  auto it = T().dcs.find(reinterpret_cast<uintptr_t>(h));
  if (it == T().dcs.end()) return;
  Dc* dc = it->second.get();
  DropState(dc->s);
  T().dcs.erase(it);
}

bool TargetOfDc(Dc* dc, Target* out) {
  if (!dc->memory) {
    *out = dc->target;
    return out->row0 != nullptr && out->width > 0 && out->height > 0;
  }
  Object* b = dc->s.bitmap;
  if (!b || !b->bits) return false;
  Target t;
  t.width = b->width;
  t.height = b->height;
  if (b->bottomUp) {
    t.row0 = b->bits + static_cast<ptrdiff_t>(b->height - 1) * b->width;
    t.rowStep = -static_cast<ptrdiff_t>(b->width);
  } else {
    t.row0 = b->bits;
    t.rowStep = b->width;
  }
  t.clip = RECT{0, 0, b->width, b->height};
  *out = t;
  return true;
}

}  // namespace

Object::~Object() { plat::base::FreePixelMemory(pixels); }

Dc* FindDc(HDC h) {
  auto it = T().dcs.find(reinterpret_cast<uintptr_t>(h));
  return it == T().dcs.end() ? nullptr : it->second.get();
}

Object* FindAnyObject(HGDIOBJ h) {
  auto it = T().objects.find(reinterpret_cast<uintptr_t>(h));
  return it == T().objects.end() ? nullptr : it->second.get();
}

Object* FindObject(HGDIOBJ h, Kind kind) {
  Object* o = FindAnyObject(h);
  return o && o->kind == kind ? o : nullptr;
}

bool MakeCanvas(Dc* dc, Canvas* out) {
  if (!dc) return false;
  Canvas c;
  if (!TargetOfDc(dc, &c.t)) return false;
  c.dpi = c.t.dpi >= base::kUnscaled ? c.t.dpi : base::kUnscaled;
  c.devX = c.t.origin.x;
  c.devY = c.t.origin.y;
  const POINT& d = dc->s.viewportOrg;  // MM_TEXT: logical to device is the viewport origin
  c.offX = Canvas::Clamp(static_cast<long long>(c.devX) + d.x);
  c.offY = Canvas::Clamp(static_cast<long long>(c.devY) + d.y);
  c.clip = c.t.clip;
  plat::base::Intersect(&c.clip, c.clip, RECT{0, 0, c.t.width, c.t.height});
  if (dc->s.hasClip) {
    const RECT& k = dc->s.clip;
    RECT b{Canvas::Clamp(c.Map(static_cast<long long>(k.left) + c.devX)),
           Canvas::Clamp(c.Map(static_cast<long long>(k.top) + c.devY)),
           Canvas::Clamp(c.Map(static_cast<long long>(k.right) + c.devX)),
           Canvas::Clamp(c.Map(static_cast<long long>(k.bottom) + c.devY))};
    plat::base::Intersect(&c.clip, c.clip, b);
  }
  *out = c;
  return true;
}

// The system colours: Windows 10's defaults, the release the program targets (its default
// theme's [Control Panel\Colors] scheme). Every colour the layer draws with comes from here.
static const COLORREF kSysColors[31] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25, the button alternate face
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

Object* SysColorBrushObject(int index) {
  if (index < 0 || index > 30) return nullptr;
  Tables& t = T();
  if (!t.sysBrushes[index]) {
    auto o = MakeBrush(BS_SOLID, kSysColors[index], 0);
    o->stock = true;
    o->sysColor = index;
    void* h = nullptr;
    t.sysBrushes[index] = AddObject(std::move(o), &h);
  }
  return t.sysBrushes[index];
}

// ---- the door ----

HDC CreateTargetDC(const Target& t) {
  auto dc = std::make_unique<Dc>();
  dc->target = t;
  return NewDc(std::move(dc));
}

void DeleteTargetDC(HDC h) {
  Dc* dc = FindDc(h);
  if (dc && !dc->memory) FreeDc(h);
}

bool GetTarget(HDC h, Target* out) {
  Dc* dc = FindDc(h);
  if (!dc || !out) return false;
  return TargetOfDc(dc, out);
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---- objects ----

HGDIOBJ WINAPI GetStockObject(int i) {
  Object* o = Stock(i);
  return o ? HandleOf(o) : nullptr;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto o = MakePen(style, color);
  o->hatch = width;  // kept for GetObjectW; lines are one pixel wide
  return Add<HPEN>(std::move(o));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return Add<HBRUSH>(MakeBrush(BS_SOLID, color, 0));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return Add<HBRUSH>(MakeBrush(BS_HATCHED, color, hatch));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  LOGFONTW copy = *lf;
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return Add<HFONT>(MakeFont(copy));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return nullptr;
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  plat::base::PixelMemory px = plat::base::AllocPixelMemory(h.biWidth, height, true);
  if (!px.bits) return nullptr;
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->bits = px.bits;
  o->pixels = px;
  o->dib = true;
  o->bottomUp = h.biHeight > 0;
  o->width = h.biWidth;
  o->height = height;
  if (bits) *bits = px.bits;
  return Add<HBITMAP>(std::move(o));
}

HGDIOBJ WINAPI SelectObject(HDC h, HGDIOBJ obj) {
  Dc* dc = FindDc(h);
  Object* o = FindAnyObject(obj);
  if (!dc || !o) return nullptr;
  Object** slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &dc->s.pen; break;
    case Kind::Brush: slot = &dc->s.brush; break;
    case Kind::Font: slot = &dc->s.font; break;
    case Kind::Bitmap:
      if (!dc->memory) return nullptr;
      if (!o->stock && o->selectedInto && o->selectedInto != h) return nullptr;
      slot = &dc->s.bitmap;
      break;
  }
  Object* old = *slot;
  if (old == o) return obj;
  Hold(o);
  *slot = o;
  Drop(old);
  if (o->kind == Kind::Bitmap && !o->stock) o->selectedInto = h;
  return HandleOf(old);
}

BOOL WINAPI DeleteObject(HGDIOBJ obj) {
  auto it = T().objects.find(reinterpret_cast<uintptr_t>(obj));
  if (it == T().objects.end()) return FALSE;
  Object* o = it->second.get();
  if (o->stock) return TRUE;  // deleting a stock object is harmless and does nothing
  // The platform refuses to delete an object that is selected into a DC.
  if (o->refs > 0) return FALSE;
  T().objects.erase(it);
  return TRUE;
}

int WINAPI GetObjectW(HANDLE obj, int size, LPVOID out) {
  Object* o = FindAnyObject(obj);
  if (!o || size < 0) return 0;
  auto give = [&](const void* data, int n) -> int {
    if (!out) return n;
    int c = size < n ? size : n;
    std::memcpy(out, data, static_cast<size_t>(c));
    return c;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      BITMAP b{};
      b.bmWidth = o->width;
      b.bmHeight = o->height;
      b.bmWidthBytes = o->width * 4;
      b.bmPlanes = 1;
      b.bmBitsPixel = o->stock ? 1 : 32;
      b.bmBits = o->dib ? o->bits : nullptr;
      if (out && size < static_cast<int>(sizeof b)) return 0;
      return give(&b, sizeof b);
    }
    case Kind::Font: return give(&o->lf, sizeof o->lf);
    case Kind::Pen: {
      LOGPEN p{static_cast<UINT>(o->style), POINT{o->hatch, 0}, o->color};
      return give(&p, sizeof p);
    }
    case Kind::Brush: {
      LOGBRUSH b{static_cast<UINT>(o->style), o->color, static_cast<ULONG_PTR>(o->hatch)};
      return give(&b, sizeof b);
    }
  }
  return 0;
}

DWORD WINAPI GetObjectType(HGDIOBJ obj) {
  if (Object* o = FindAnyObject(obj)) {
    switch (o->kind) {
      case Kind::Pen: return OBJ_PEN;
      case Kind::Brush: return OBJ_BRUSH;
      case Kind::Font: return OBJ_FONT;
      case Kind::Bitmap: return OBJ_BITMAP;
    }
  }
  if (Dc* dc = FindDc(static_cast<HDC>(obj))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

HGDIOBJ WINAPI GetCurrentObject(HDC h, UINT type) {
  Dc* dc = FindDc(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return HandleOf(dc->s.pen);
    case OBJ_BRUSH: return HandleOf(dc->s.brush);
    case OBJ_FONT: return HandleOf(dc->s.font);
    case OBJ_BITMAP: return HandleOf(dc->s.bitmap);
    default: return nullptr;
  }
}

// ---- device contexts ----

HDC WINAPI CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Dc>();
  dc->memory = true;
  return NewDc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC h) {
  if (!FindDc(h)) return FALSE;
  FreeDc(h);
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC h, int index) {
  if (!FindDc(h)) return 0;
  const Tables& t = T();
  switch (index) {
    // By the caller's awareness: 96 to an unaware thread, the system DPI to an aware one.
    case LOGPIXELSX:
    case LOGPIXELSY: return plat::dpi::LogPixels();
    case HORZRES: return t.screenW;
    case VERTRES: return t.screenH;
    case HORZSIZE: return t.screenW * 254 / (plat::dpi::LogPixels() * 10);
    case VERTSIZE: return t.screenH * 254 / (plat::dpi::LogPixels() * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    default: return 0;
  }
}

#define DC_ATTR(SetName, GetName, Type, field, invalid) \
  Type WINAPI SetName(HDC h, Type v) {                  \
    Dc* dc = FindDc(h);                                 \
    if (!dc) return invalid;                            \
    Type old = dc->s.field;                             \
    dc->s.field = v;                                    \
    return old;                                         \
  }                                                     \
  Type WINAPI GetName(HDC h) {                          \
    Dc* dc = FindDc(h);                                 \
    return dc ? dc->s.field : invalid;                  \
  }

DC_ATTR(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
DC_ATTR(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)

#define DC_MODE(SetName, GetName, field, lo, hi) \
  int WINAPI SetName(HDC h, int v) {             \
    Dc* dc = FindDc(h);                          \
    if (!dc || v < (lo) || v > (hi)) return 0;   \
    int old = dc->s.field;                       \
    dc->s.field = v;                             \
    return old;                                  \
  }                                              \
  int WINAPI GetName(HDC h) {                    \
    Dc* dc = FindDc(h);                          \
    return dc ? dc->s.field : 0;                 \
  }

DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
DC_MODE(SetStretchBltMode, GetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)

int WINAPI SetPolyFillMode(HDC h, int mode) {
  Dc* dc = FindDc(h);
  if (!dc || mode < ALTERNATE || mode > WINDING) return 0;
  int old = dc->s.polyFillMode;
  dc->s.polyFillMode = mode;
  return old;
}

BOOL WINAPI SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  Dc* dc = FindDc(h);
  if (!dc) return FALSE;
  if (old) *old = dc->s.viewportOrg;
  dc->s.viewportOrg = POINT{x, y};
  return TRUE;
}
int WINAPI IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  Dc* dc = FindDc(h);
  if (!dc) return ERROR;
  const POINT& d = dc->s.viewportOrg;
  RECT r{left + d.x, top + d.y, right + d.x, bottom + d.y};
  if (r.right < r.left || r.bottom < r.top) r = RECT{0, 0, 0, 0};
  if (dc->s.hasClip) plat::base::Intersect(&r, r, dc->s.clip);
  dc->s.clip = r;
  dc->s.hasClip = true;
  return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

int WINAPI GetClipBox(HDC h, LPRECT out) {
  Dc* dc = FindDc(h);
  Canvas c;
  if (!out || !MakeCanvas(dc, &c)) return ERROR;
  RECT u = plat::base::RectFromDevice(c.clip, c.dpi);
  *out = RECT{u.left - c.offX, u.top - c.offY, u.right - c.offX, u.bottom - c.offY};
  return c.clip.right > c.clip.left ? SIMPLEREGION : NULLREGION;
}

// ---- system colours ----

DWORD WINAPI GetSysColor(int index) {
  if (index < 0 || index > 30) return 0;
  return kSysColors[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  Object* o = SysColorBrushObject(index);
  return o ? static_cast<HBRUSH>(HandleOf(o)) : nullptr;
}
