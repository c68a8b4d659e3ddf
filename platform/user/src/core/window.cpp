// Windows: the handle table, creation and destruction with the platform's message sequence, window
// longs, the parent/owner/sibling tree, positions, visibility and enabling.
#include <algorithm>
#include <cstdio>

#include "platform/gdi/layer/target.h"
#include "platform/user/controls.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {
// A handle is valid exactly while it has an entry here. AddWindow makes the entry, and
// DestroyTree, Discard and DestroyAllWindows take it out.
std::map<uintptr_t, Wnd*>& Handles() {
  static std::map<uintptr_t, Wnd*> h;
  return h;
}
// Owns the window records. Destroying a window only marks its record dead; the memory stays until
// FreeDeadWindows or DestroyAllWindows, so a caller further up the stack can still hold the
// pointer while it checks the handle.
std::vector<std::unique_ptr<Wnd>>& Storage() {
  static std::vector<std::unique_ptr<Wnd>> s;
  return s;
}
// NewHandle adds 4 before it returns, so the first handle is 0x10024, above the desktop's 0x10010.
uintptr_t nextHandle = 0x10020;
int cascade = 0;

HWND NewHandle() {
  nextHandle += 4;  // handles are never reused, so a stale one stays invalid
  return reinterpret_cast<HWND>(nextHandle);
}

// Picks the list by w->parent, so that pointer must still be the one the window was linked under.
// Owner links are left alone.
void Unlink(Wnd* w) {
  auto& list = w->parent ? w->parent->children : TopLevels();
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Goes depth first. For a parent P with one child C the order is WM_DESTROY to P, WM_DESTROY to C,
// WM_NCDESTROY to C, WM_NCDESTROY to P. The destroying flag makes a DestroyWindow call from any of
// these handlers return FALSE.
void DestroyTree(Wnd* w) {
  HWND h = w->hwnd;
  w->destroying = true;
  Send(w, WM_DESTROY, 0, 0);
  if (!FromHandle(h)) return;
  // A copy, since each child unlinks itself from w->children while the loop runs. The dead test
  // skips a child that a sibling's handler has destroyed meanwhile.
  std::vector<Wnd*> kids = w->children;
  for (Wnd* c : kids)
    if (!c->dead) DestroyTree(c);
  Send(w, WM_NCDESTROY, 0, 0);
  KillWindowTimers(h);
  Unlink(w);
  if (w->surface) {
    if (auto* b = plat::user::Display()) b->DestroyWindow(w->surface);
    w->surface = nullptr;
  }
  ForgetAccess(w);
  w->dead = true;
  // Erased last, so the handle still resolves while WM_NCDESTROY is handled and the timers and
  // surface are released.
  Handles().erase(reinterpret_cast<uintptr_t>(h));
}

// Keyboard focus and activation leave a window that goes away or is hidden. The capture stays
// with a hidden window; a destroyed one loses it without a WM_CAPTURECHANGED (as Wine was seen to
// do both).
void LeaveWindow(Wnd* w, bool destroyed) {
  // The capture may sit in a descendant, so the walk starts at the capture window and climbs until
  // it meets w.
  if (destroyed)
    for (Wnd* c = FromHandle(GetCapture()); c; c = c->parent)
      if (c == w) {
        ForgetCapture();
        break;
      }
  FocusLost(w);
  // Activation goes to a visible owner first, else to another top-level window. When neither
  // exists, next stays null and Activate is told so.
  if (!w->parent && GetActiveWindow() == w->hwnd) {
    Wnd* next = nullptr;
    if (w->owner && !w->owner->dead && (w->owner->style & WS_VISIBLE)) next = w->owner;
    if (!next) {
      auto& tops = TopLevels();
      // New top-level windows are appended, so walking backwards finds the newest one that is
      // visible and enabled.
      for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (*it != w && ((*it)->style & WS_VISIBLE) && !((*it)->style & WS_DISABLED)) {
          next = *it;
          break;
        }
    }
    Activate(next, WA_ACTIVE);
  }
}

// Coordinates stay far from overflow, and a top-level window's pixels stay affordable: its size
// is held to three screens each way (the platform holds it to the maximum tracking size).
void ClampGeometry(bool topLevel, int& x, int& y, int& cx, int& cy) {
  // 1 << 24 is 16777216. A position and a size at this limit add up to 33554432, so right and
  // bottom edges fit easily in 32 bits. Negative sizes become 0.
  const int lim = 1 << 24;
  x = std::clamp(x, -lim, lim);
  y = std::clamp(y, -lim, lim);
  // On a screen 1920 wide, a top-level window is held to 5760. A child has no pixel buffer of its
  // own and gets the wider limit.
  cx = std::clamp(cx, 0, topLevel ? 3 * GetSystemMetrics(SM_CXSCREEN) : lim);
  cy = std::clamp(cy, 0, topLevel ? 3 * GetSystemMetrics(SM_CYSCREEN) : lim);
}

// What a child covered is invalidated in its parent. The platform erases an uncovered area as
// part of the call that uncovered it, so the next WM_PAINT finds nothing left to erase and the
// parent's default painting cannot wipe what a paint handler has just drawn.
void InvalidateParentArea(Wnd* w, bool eraseNow = true) {
  if (!w->parent) return;
  // A child's rect is already in its parent's client coordinates, so it can be passed on
  // unconverted.
  InvalidateWnd(w->parent, &w->rect, true, true);
  if (eraseNow) EraseTreeNow(w->parent);
}
}  // namespace

// The validity test for the whole file: null for a null, unknown or stale handle. A handler may
// destroy the window it is called for, so code that sends a message keeps the handle and asks
// again here before it goes on.
Wnd* FromHandle(HWND h) {
  auto& m = Handles();
  auto it = m.find(reinterpret_cast<uintptr_t>(h));
  return it == m.end() ? nullptr : it->second;
}

// AddWindow appends, so the newest window is last. This is the reverse of a children list, where
// the front is the top of the Z order.
std::vector<Wnd*>& TopLevels() {
  static std::vector<Wnd*> t;
  return t;
}

// Null gives null, which AddWindow relies on for a top-level window created without a parent.
Wnd* TopOf(Wnd* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// One hidden ancestor hides the window. Owners play no part.
bool IsVisibleTree(Wnd* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// Works by mutual recursion with ClientOrigin, up to the top-level window, whose rect is in screen
// coordinates. With a top at (100,50), its client area inset by (8,30), and a child at (10,10),
// the child's origin is (118,90).
POINT WindowOrigin(Wnd* w) {
  if (!w->parent) return {w->rect.left, w->rect.top};
  POINT p = ClientOrigin(w->parent);
  return {p.x + w->rect.left, p.y + w->rect.top};
}

// The client rect is kept relative to the window's own corner, so it stays right when the window
// merely moves.
POINT ClientOrigin(Wnd* w) {
  POINT p = WindowOrigin(w);
  return {p.x + w->client.left, p.y + w->client.top};
}

RECT ClientRectOf(Wnd* w) {
  return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Moves a rectangle of w into the top-level window's coordinates and clips it to each ancestor's
// client area. Siblings lying over w are not subtracted, and the visible bit is not looked at.
static RECT InTop(Wnd* w, const RECT& local, bool clientCoords) {
  Wnd* top = TopOf(w);
  POINT t = WindowOrigin(top);
  POINT o = clientCoords ? ClientOrigin(w) : WindowOrigin(w);
  RECT r = local;
  // With the top at (100,50) and w's origin at (118,90), the rectangle shifts by (18,40).
  OffsetRect(&r, o.x - t.x, o.y - t.y);
  for (Wnd* a = w->parent; a; a = a->parent) {
    POINT ao = ClientOrigin(a);
    RECT ac = ClientRectOf(a);
    OffsetRect(&ac, ao.x - t.x, ao.y - t.y);
    base::Intersect(&r, r, ac);
  }
  // Needed for the top-level window itself too, as it has no ancestors and the loop above does
  // nothing for it.
  base::Intersect(&r, r, LayoutBounds(top));
  return r;
}

RECT VisibleClientInTop(Wnd* w) { return InTop(w, ClientRectOf(w), true); }

RECT VisibleWindowInTop(Wnd* w) {
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return InTop(w, r, false);
}

// The window procedure decides the client area: it gets the window rectangle in WM_NCCALCSIZE and
// overwrites it with the client rectangle, in the same coordinates. Must run whenever the size or
// the frame changes, or w->client goes stale and every origin and clip built on it with it.
void RecalcClient(Wnd* w) {
  RECT r = w->rect;
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = r;
  Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
  RECT c = p.rgrc[0];
  // An answer with crossed edges, as from a window smaller than its frame, becomes an empty area,
  // so client sizes are never negative.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  // Made relative to the window: a rect of (100,50,500,350) answered with (108,80,492,342) is
  // stored as (8,30,392,292).
  w->client = {c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
  if (w->surface)
    if (auto* b = plat::user::Display())
      b->SetClientArea(w->surface, ToPixels(w, w->client),
                       {HasCaption(w->style), (w->style & WS_MINIMIZEBOX) != 0,
                        (w->style & WS_MAXIMIZEBOX) != 0});
}

// AddWindow sets the scale on top-level windows only, so pass the top and not a child.
RECT ToPixels(Wnd* top, const RECT& r) { return base::RectToDevice(r, top->pixelDpi); }

POINT FromPixels(Wnd* top, POINT p) {
  return POINT{static_cast<LONG>(base::FromDevice(p.x, top->pixelDpi)),
               static_cast<LONG>(base::FromDevice(p.y, top->pixelDpi))};
}

POINT ScreenToDisplay(Wnd* top, POINT p) {
  return POINT{static_cast<LONG>(base::ToDevice(p.x, top->pixelDpi)),
               static_cast<LONG>(base::ToDevice(p.y, top->pixelDpi))};
}

POINT ScreenFromDisplay(Wnd* top, POINT p) { return FromPixels(top, p); }

RECT LayoutBounds(Wnd* top) {
  return RECT{0, 0, std::max<LONG>(0, top->rect.right - top->rect.left),
              std::max<LONG>(0, top->rect.bottom - top->rect.top)};
}

// Keeps the pixel buffer at the window's size in pixels. An unchanged size returns early, so a
// plain move keeps what was painted; any other size throws the old pixels away.
void ResizeSurface(Wnd* top) {
  RECT px = ToPixels(top, LayoutBounds(top));
  int wdt = px.right, hgt = px.bottom;
  if (wdt == top->width && hgt == top->height) return;
  top->width = wdt;
  top->height = hgt;
  // Until painted, a window shows the face colour.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // COLORREF has red in its low byte while the buffer wants it in bits 16 to 23, so the channels
  // are repacked: RGB(240,128,16) becomes 0xF08010. The cast to size_t comes before the
  // multiplication, so the count is not computed in int.
  top->pixels.assign((size_t)wdt * hgt, (uint32_t)GetRValue(face) << 16 |
                                            (uint32_t)GetGValue(face) << 8 | GetBValue(face));
  // All of the new buffer must reach the display, since nothing shown before matches it.
  top->dirty = {0, 0, wdt, hgt};
}

// Pointers to dead windows dangle after this, so it belongs where no caller up the stack still
// holds one.
void FreeDeadWindows() {
  auto& s = Storage();
  s.erase(std::remove_if(s.begin(), s.end(), [](const std::unique_ptr<Wnd>& w) { return w->dead; }),
          s.end());
}

// Each pass gets rid of the window it picked, by a normal destruction or by dropping it. The list
// is read afresh every time, because one DestroyWindow can take owned windows along and its
// handlers can change the list.
void DestroyAllWindows() {
  while (!TopLevels().empty()) {
    Wnd* w = TopLevels().back();
    HWND h = w->hwnd;
    DestroyWindow(h);
    if (FromHandle(h)) {  // refused (already being destroyed): drop it silently
      Unlink(w);
      w->dead = true;
      Handles().erase(reinterpret_cast<uintptr_t>(h));
    }
  }
  // Children of a window dropped above were never torn down one by one; their records and handles
  // go here.
  Storage().clear();
  Handles().clear();
  cascade = 0;
}

void Restore(Wnd* top) {
  HWND h = top->hwnd;
  // The bit is cleared before WM_SIZE goes out, so the handler already sees a window that is not
  // minimized.
  top->style &= ~WS_MINIMIZE;
  RECT c = ClientRectOf(top);
  Send(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  if (FromHandle(h)) InvalidateAllNow(top);
}

}  // namespace plat::user

using namespace plat::user;

// A fixed handle with no record behind it: FromHandle gives null for it, so functions that accept
// the desktop compare against it first.
static const HWND kDesktop = reinterpret_cast<HWND>(0x10010);

// ---- CreateWindowExW, phase by phase ----------------------------------------------------------

// The window a new window's parent handle names: null for none or the desktop. False for a handle
// that is no window, and for a child without a parent.
static bool FindParent(HWND parentH, bool child, Wnd** parent) {
  *parent = parentH == kDesktop ? nullptr : FromHandle(parentH);
  if (parentH && parentH != kDesktop && !*parent) return false;
  return !child || *parent;
}

// The styles the platform adds to those asked for.
static void AddImpliedStyles(bool child, DWORD& style, DWORD& exStyle) {
  // An overlapped window always has a caption, as on the platform.
  if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  // The edge style is derived and not taken from the caller. WS_CAPTION contains WS_DLGFRAME, so
  // an overlapped window, given its caption just above, gets the edge as well; the order of the
  // two steps matters.
  if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
    exStyle |= WS_EX_WINDOWEDGE;
  else exStyle &= ~WS_EX_WINDOWEDGE;
}

// CW_USEDEFAULT made real: an overlapped window cascades and takes three quarters of the screen,
// any other window gets 0; then the geometry is held to what the layer can draw.
static void PlaceNewWindow(bool child, DWORD style, int& x, int& y, int& cx, int& cy) {
  if (!child && !(style & WS_POPUP)) {
    if (x == CW_USEDEFAULT) {
      // Offsets run 0, 26, 52 up to 182 and start again at 0 with the ninth window. A default x
      // overrides whatever y was given.
      x = y = 26 * (cascade++ % 8);
    }
    // A default width sets the height too, whatever was passed: 1440 by 810 on a 1920 by 1080
    // screen.
    if (cx == CW_USEDEFAULT) {
      cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
  }
  // x is still the default here only for a child or a popup.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 0;
  // Catches a default y beside an explicit x. CW_USEDEFAULT is the smallest int, so left in place
  // it would be clamped to -16777216 and put the window far off the screen.
  if (y == CW_USEDEFAULT) y = 0;
  if (cy == CW_USEDEFAULT) cy = 0;
  ClampGeometry(!child, x, y, cx, cy);
}

// The window's record under a new handle, linked into the tree: a child at the bottom of its
// siblings' Z order, a top-level window last among the top levels, owned by its parent's top.
static Wnd* AddWindow(Class* cls, Wnd* parent, bool child, DWORD style, DWORD exStyle, HMENU menu,
                      HINSTANCE inst, const RECT& rect) {
  auto owned = std::make_unique<Wnd>();
  Wnd* w = owned.get();
  // Ownership passes to the storage at once. The raw pointer stays good when the vector grows,
  // because only the unique_ptrs move.
  plat::user::Storage().push_back(std::move(owned));
  w->hwnd = NewHandle();
  w->cls = cls;
  // Created hidden even when WS_VISIBLE was asked for. ShowWindow sets the bit at the end of
  // creation; if it were set already, ShowWindow would skip WM_SHOWWINDOW and the backend's Show.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->proc = cls->wc.lpfnWndProc;
  w->instance = inst;
  // For a child the menu argument carries the control's id, which GetDlgItem looks for.
  w->id = reinterpret_cast<UINT_PTR>(menu);
  // The size is fixed here, zero filled, and is the limit the window long functions check offsets
  // against.
  w->extra.assign((size_t)cls->wc.cbWndExtra, 0);
  w->rect = rect;
  // A top-level window keeps the awareness of the thread that made it; its children share it.
  w->awareness = child ? parent->awareness : plat::dpi::ThreadAwareness();
  if (!child) w->dpi = plat::dpi::DpiFor(w->awareness);
  // GDI scaling, as the platform applies it to such a window on a display above 96 DPI.
  if (!child && w->awareness == plat::dpi::Awareness::GdiScaled)
    w->pixelDpi = std::max(96, plat::dpi::DisplayDpi());
  if (child) {
    w->parent = parent;
    parent->children.push_back(w);
  } else {
    // Without WS_CHILD, w->parent stays null even if a parent handle was given. That handle names
    // the owner instead, raised to its top-level window.
    w->owner = TopOf(parent);
    TopLevels().push_back(w);
  }
  Handles()[reinterpret_cast<uintptr_t>(w->hwnd)] = w;
  return w;
}

// Undoes AddWindow and AttachSurface for a window whose creation failed.
static void Discard(Wnd* w, const plat::backend::Backend* b) {
  // Sends no messages. For a child b is null, which is harmless because a child has no surface and
  // the call on b is skipped.
  ForgetAccess(w);
  Unlink(w);
  if (w->surface) b->DestroyWindow(w->surface);
  w->surface = nullptr;
  w->dead = true;
  Handles().erase(reinterpret_cast<uintptr_t>(w->hwnd));
}

// A top-level window's surface, at the window's DPI. The backend is told the window's own handle:
// that is what it hands back with input. False when the backend makes none.
static bool AttachSurface(Wnd* w, const plat::backend::Backend* b, LPCWSTR name) {
  // A name that is a resource number is no pointer to text and must not be read as a string.
  std::wstring title = name && !IS_INTRESOURCE(name) ? name : L"";
  const RECT& r = w->rect;
  RECT px = ToPixels(w, LayoutBounds(w));
  POINT at = ScreenToDisplay(w, POINT{r.left, r.top});
  w->surface = b->CreateWindow(w->hwnd, at.x, at.y, px.right, px.bottom, title.c_str());
  if (!w->surface) return false;
  // GDI-scaled pixels are the display's already: shown as they are, like a per-monitor window's.
  if (b->SetWindowDpi)
    b->SetWindowDpi(w->surface, w->pixelDpi != 96 ? w->pixelDpi : w->dpi,
                    plat::dpi::IsPerMonitor(w->awareness) ||
                        w->awareness == plat::dpi::Awareness::GdiScaled);
  // The pixel buffer exists before the first message goes out, so a handler that draws during
  // creation has something to draw on.
  ResizeSurface(w);
  return true;
}

// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE and the parent's WM_PARENTNOTIFY, then the window
// is shown when asked. Null when the window refuses or is destroyed on the way.
static HWND SendCreationMessages(Wnd* w, CREATESTRUCTW& cs, const plat::backend::Backend* b) {
  // As asked, whatever the window does to cs or to itself meanwhile.
  const HWND h = w->hwnd;
  const DWORD style = static_cast<DWORD>(cs.style), exStyle = cs.dwExStyle;
  const bool child = (style & WS_CHILD) != 0;
  Wnd* const parent = w->parent;
  // FALSE from WM_NCCREATE refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY.
  if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (FromHandle(h)) {
      Send(w, WM_NCDESTROY, 0, 0);
      Discard(w, b);
    }
    return nullptr;
  }
  if (!FromHandle(h)) return nullptr;
  // Comes before WM_CREATE, so the handler can lay out children by the real client size.
  RecalcClient(w);
  // By now the window may have children and state of its own, so a refusal goes through the full
  // DestroyWindow.
  if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!FromHandle(h)) return nullptr;
  // Read only now, since the WM_CREATE handler may have resized the window.
  RECT c = ClientRectOf(w);
  Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  // The client corner, in screen coordinates for a top-level window and in the parent's client
  // coordinates for a child.
  Send(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && FromHandle(h))
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(h));
  if (!FromHandle(h)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(h, child ? SW_SHOWNA : SW_SHOW);
  // Showing sends messages too, so the window may be gone even here.
  return FromHandle(h) ? h : nullptr;
}

// Class, parent and backend are checked before a record is made, so those failures have nothing to
// undo. After AddWindow, every failure must discard or destroy the window.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x,
                            int y, int cx, int cy, HWND parentH, HMENU menu, HINSTANCE inst,
                            LPVOID param) {
  static bool classesReady = false;
  if (!classesReady) {
    // Set before the call, so a window created during registration would not start it a second
    // time.
    classesReady = true;
    plat::controls::RegisterSystemClasses();
  }
  Class* cls = FindClass(className);
  if (!cls) return nullptr;
  bool child = (style & WS_CHILD) != 0;
  Wnd* parent = nullptr;
  if (!FindParent(parentH, child, &parent)) return nullptr;
  // A child draws into its top-level window's buffer and needs no backend.
  const plat::backend::Backend* b = child ? nullptr : plat::user::Display();
  if (!child && !b) return nullptr;
  AddImpliedStyles(child, style, exStyle);
  PlaceNewWindow(child, style, x, y, cx, cy);
  Wnd* w = AddWindow(cls, parent, child, style, exStyle, menu, inst, RECT{x, y, x + cx, y + cy});
  if (!child && !AttachSurface(w, b, name)) {
    Discard(w, b);
    return nullptr;
  }
  // The structure lists height, width, y, x, the reverse of the arguments. It carries the resolved
  // geometry and the implied styles, and still has WS_VISIBLE, which SendCreationMessages reads
  // back.
  CREATESTRUCTW cs{param, inst, menu, parentH, cy, cx, y, x, (LONG)style, name, className, exStyle};
  return SendCreationMessages(w, cs, b);
}

BOOL WINAPI DestroyWindow(HWND h) {
  Wnd* w = FromHandle(h);
  if (!w || w->destroying) return FALSE;
  // Set before any message goes out, so a handler that calls DestroyWindow on the same window gets
  // FALSE and does not recurse.
  w->destroying = true;
  if (!w->parent) {  // owned windows go first
    // Collected first, because destroying an owned window changes TopLevels. The dead test covers
    // one that went down with another.
    std::vector<Wnd*> owned;
    for (Wnd* t : TopLevels())
      if (t->owner == w) owned.push_back(t);
    for (Wnd* t : owned)
      if (!t->dead) DestroyWindow(t->hwnd);
  }
  // Hidden while still linked to its parent, so the area it covered can be invalidated there.
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (w->surface) plat::user::Display()->Show(w->surface, false);
    InvalidateParentArea(w);
  }
  LeaveWindow(w, true);
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), reinterpret_cast<LPARAM>(h));
  // A handler may have finished the job; the window is gone, which counts as success.
  if (!FromHandle(h)) return TRUE;
  // WM_DESTROY reaches the window while its children still exist; WM_NCDESTROY comes last.
  DestroyTree(w);
  // A window can still name w as its owner, for example one created by a handler during the
  // destruction. That pointer would dangle once the record is freed.
  for (Wnd* t : TopLevels())
    if (t->owner == w) t->owner = nullptr;
  return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND h, int index) {
  Wnd* w = FromHandle(h);
  if (!w) return 0;
  if (index >= 0) {
    // The whole value must fit: with 16 extra bytes and 8-byte values, offset 8 is the last one
    // accepted, and 9 returns 0.
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR v;
    // Copied bytewise, since the offset need not be aligned.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    // The cast through DWORD keeps WS_POPUP, the top bit, from spreading into the upper half of a
    // 64-bit result.
    case GWL_STYLE: return (LONG_PTR)(DWORD)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(DWORD)w->exStyle;
    case GWLP_ID: return (LONG_PTR)w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd
                                                  : (w->owner ? w->owner->hwnd : nullptr));
  }
  return 0;
}

// A WM_STYLECHANGING handler may edit ss.styleNew, and the edited value is what gets stored.
// Nothing is laid out or redrawn here; a new frame takes effect through SetWindowPos with
// SWP_FRAMECHANGED, which recalculates the client area.
static void SetStyle(Wnd* w, int index, DWORD v) {
  STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->exStyle, v};
  Send(w, WM_STYLECHANGING, (WPARAM)index, reinterpret_cast<LPARAM>(&ss));
  if (!FromHandle(w->hwnd)) return;
  if (index == GWL_STYLE) {
    // The visible and disabled bits change the state silently, as the platform's do.
    w->style = ss.styleNew;
  } else {
    w->exStyle = ss.styleNew;
  }
  Send(w, WM_STYLECHANGED, (WPARAM)index, reinterpret_cast<LPARAM>(&ss));
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND h, int index, LONG_PTR v) {
  Wnd* w = FromHandle(h);
  if (!w) return 0;
  // Read before anything changes. A return of 0 can mean failure or an old value of 0.
  LONG_PTR old = GetWindowLongPtrW(h, index);
  if (index >= 0) {
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + index, &v, sizeof v);
    return old;
  }
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: SetStyle(w, index, (DWORD)v); break;
    case GWLP_ID: w->id = (UINT_PTR)v; break;
    case GWLP_USERDATA: w->userData = v; break;
    case GWLP_WNDPROC:
      // A null procedure is refused and the present one stays in place.
      if (!v) return 0;
      w->proc = reinterpret_cast<WNDPROC>(v);
      break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(v); break;
    case GWLP_HWNDPARENT:
      // Only top-level windows have an owner to set. A null or stale handle leaves the window
      // without one.
      if (!w->parent) w->owner = FromHandle(reinterpret_cast<HWND>(v));
      break;
    default: return 0;
  }
  return old;
}

LONG WINAPI GetWindowLongW(HWND h, int index) {
  Wnd* w = FromHandle(h);
  if (!w) return 0;
  if (index >= 0) {
    // Has its own check for the narrower value: a LONG at offset 0 fits in 4 extra bytes, which
    // the pointer-sized check would reject in a 64-bit build.
    if ((size_t)index + sizeof(LONG) > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return (LONG)GetWindowLongPtrW(h, index);
}

LONG WINAPI SetWindowLongW(HWND h, int index, LONG v) {
  Wnd* w = FromHandle(h);
  if (!w) return 0;
  if (index >= 0) {
    if ((size_t)index + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &v, sizeof v);
    return old;
  }
  // Styles are bit masks and widen with zeros; other values keep their sign, so an id or user
  // value of -1 stays -1.
  LONG_PTR nv = (index == GWL_STYLE || index == GWL_EXSTYLE) ? (LONG_PTR)(DWORD)v : (LONG_PTR)v;
  return (LONG)SetWindowLongPtrW(h, index, nv);
}

HWND WINAPI GetParent(HWND h) {
  Wnd* w = FromHandle(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : nullptr;
  // Of the windows without WS_CHILD, only a popup reports its owner; an overlapped window with an
  // owner gives null.
  if ((w->style & WS_POPUP) && w->owner) return w->owner->hwnd;
  return nullptr;
}

HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

HWND WINAPI GetAncestor(HWND h, UINT flags) {
  Wnd* w = FromHandle(h);
  if (!w) return nullptr;
  switch (flags) {
    // Unlike GetParent, this ignores owners and names the desktop for a top-level window.
    case GA_PARENT: return w->parent ? w->parent->hwnd : kDesktop;
    case GA_ROOT: return TopOf(w)->hwnd;
    case GA_ROOTOWNER: {
      Wnd* t = TopOf(w);
      while (t->owner) t = t->owner;
      return t->hwnd;
    }
  }
  return nullptr;
}

HWND WINAPI GetWindow(HWND h, UINT cmd) {
  Wnd* w = FromHandle(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd;
  if (cmd == GW_OWNER) return (!w->parent && w->owner) ? w->owner->hwnd : nullptr;
  if (cmd == GW_ENABLEDPOPUP) {
    for (Wnd* t : TopLevels())
      if (t->owner == w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return t->hwnd;
    return nullptr;
  }
  // Top-level windows: the newest is on top.
  std::vector<Wnd*> list;
  // Either way the list runs from the top of the Z order down. Top levels created as A, B, C
  // become C, B, A, so GW_HWNDNEXT from C gives B.
  if (w->parent) list = w->parent->children;
  else list.assign(TopLevels().rbegin(), TopLevels().rend());
  auto it = std::find(list.begin(), list.end(), w);
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front()->hwnd;
    case GW_HWNDLAST: return list.back()->hwnd;
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : (*(it + 1))->hwnd;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->hwnd;
  }
  return nullptr;
}

HWND WINAPI GetDlgItem(HWND h, int id) {
  Wnd* w = FromHandle(h);
  if (!w) return nullptr;
  // Looks at direct children only, from the top of the Z order, so the uppermost wins when ids
  // repeat.
  for (Wnd* c : w->children)
    if ((int)c->id == id) return c->hwnd;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND h) {
  Wnd* w = FromHandle(h);
  return (w && (w->style & WS_CHILD)) ? (int)w->id : 0;
}

BOOL WINAPI IsChild(HWND parent, HWND h) {
  Wnd* w = FromHandle(h);
  Wnd* p = FromHandle(parent);
  if (!w || !p) return FALSE;
  // Starts at the parent, so a window is not its own child.
  for (Wnd* a = w->parent; a; a = a->parent)
    if (a == p) return TRUE;
  return FALSE;
}

BOOL WINAPI IsWindow(HWND h) { return FromHandle(h) != nullptr; }

BOOL WINAPI IsWindowVisible(HWND h) {
  Wnd* w = FromHandle(h);
  return w && IsVisibleTree(w);
}

BOOL WINAPI IsWindowEnabled(HWND h) {
  Wnd* w = FromHandle(h);
  // Looks at the window's own bit only; a disabled parent does not count, while IsWindowVisible
  // does climb the ancestors.
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND h) {
  Wnd* w = FromHandle(h);
  return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI EnableWindow(HWND h, BOOL enable) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  // The result is the earlier state and not success. A call that changes nothing sends no
  // messages.
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    if (w->surface) plat::user::Display()->SetEnabled(w->surface, true);
    Send(w, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end a drag or other modal state before it
    // is cut off from input.
    Send(w, WM_CANCELMODE, 0, 0);
    if (!FromHandle(h)) return FALSE;
    w->style |= WS_DISABLED;
    // A disabled window cannot keep the keyboard focus or the mouse capture.
    for (Wnd* c = FromHandle(GetCapture()); c; c = c->parent)
      if (c == w) {
        ReleaseCapture();
        break;
      }
    for (Wnd* f = FromHandle(GetFocus()); f; f = f->parent)
      if (f == w) {
        SetFocus(nullptr);
        break;
      }
    if (w->surface) plat::user::Display()->SetEnabled(w->surface, false);
    Send(w, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL WINAPI ShowWindow(HWND h, int cmd) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  // The return value tells whether the window was visible before the call.
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  auto* b = plat::user::Display();
  if (cmd == SW_HIDE) {
    if (!was) return FALSE;
    // Goes out before the bit is cleared, so the handler still finds the window visible.
    Send(w, WM_SHOWWINDOW, FALSE, 0);
    if (!FromHandle(h)) return was;
    w->style &= ~WS_VISIBLE;
    if (w->surface && b) b->Show(w->surface, false);
    InvalidateParentArea(w);
    LeaveWindow(w, false);
    return was;
  }
  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE ||
                  cmd == SW_FORCEMINIMIZE;
  if (!was) {
    Send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!FromHandle(h)) return was;
    w->style |= WS_VISIBLE;
    if (w->surface && b) b->Show(w->surface, true);
    // Repainting can run handlers, so the handle is checked again afterwards.
    InvalidateAllNow(w);
    if (!FromHandle(h)) return was;
  }
  // Only top-level windows minimize, and the bit test makes a second request do nothing.
  if (minimize && !w->parent && !(w->style & WS_MINIMIZE)) {
    w->style |= WS_MINIMIZE;
    if (w->surface && b) b->Minimize(w->surface);
    Send(w, WM_SIZE, SIZE_MINIMIZED, 0);
  } else if (!minimize && (w->style & WS_MINIMIZE) &&
             (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT)) {
    Restore(w);
  }
  // Children, disabled windows, minimizing commands and the two no-activate commands leave the
  // active window as it is. The handle is checked because the WM_SIZE above may have ended the
  // window.
  if (!w->parent && !minimize && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && FromHandle(h) &&
      !(w->style & WS_DISABLED))
    Activate(w, WA_ACTIVE);
  return was;
}

BOOL WINAPI SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // The present values replace the ignored arguments, so the WM_WINDOWPOSCHANGING handler sees
  // real geometry and the comparisons below find no change.
  if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
  if (flags & SWP_NOSIZE)
    wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  if (!(flags & SWP_NOSENDCHANGING))
    Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!FromHandle(h)) return FALSE;
  // After the message, because the handler may have put any numbers into wp.
  ClampGeometry(w->parent == nullptr, wp.x, wp.y, wp.cx, wp.cy);
  RECT old = w->rect;
  RECT nr{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = nr.left != old.left || nr.top != old.top;
  bool sized = (nr.right - nr.left) != (old.right - old.left) ||
               (nr.bottom - nr.top) != (old.bottom - old.top);
  bool frame = (flags & SWP_FRAMECHANGED) != 0;
  bool visible = (w->style & WS_VISIBLE) != 0;
  bool redraw = !(flags & SWP_NOREDRAW);
  bool eraseNow = !(flags & SWP_DEFERERASE);
  // The old place is erased once the window has left it, below.
  if ((moved || sized) && visible && redraw) InvalidateParentArea(w, false);
  // The parent's area was invalidated just above from the old rect, so that has to come before
  // this assignment.
  w->rect = nr;
  RECT oldClient = ClientRectOf(w);
  // A plain move needs no recalculation, as the client rect is relative to the window.
  if (sized || frame) RecalcClient(w);
  RECT newClient = ClientRectOf(w);
  bool clientSized = !EqualRect(&oldClient, &newClient);
  if (!FromHandle(h)) return FALSE;
  if (w->surface) {
    auto* b = plat::user::Display();
    RECT px = ToPixels(w, LayoutBounds(w));
    POINT at = ScreenToDisplay(w, POINT{nr.left, nr.top});
    if (moved || sized) b->SetBounds(w->surface, at.x, at.y, px.right, px.bottom);
    ResizeSurface(w);
  }
  if (!(flags & SWP_NOZORDER) && w->parent) {
    auto& list = w->parent->children;
    // A sibling must have the same parent and must not be w itself: w is erased before the search,
    // so find would return end() and the + 1 would step past it.
    Wnd* a = FromHandle(after);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_BOTTOM ||
        (a && a->parent == w->parent && a != w)) {
      // The window goes directly below the one named by after. With children A, B, C, placing A
      // after B first leaves B, C and then gives B, A, C.
      list.erase(std::remove(list.begin(), list.end(), w), list.end());
      if (after == HWND_TOP || after == HWND_TOPMOST) list.insert(list.begin(), w);
      else if (after == HWND_BOTTOM) list.push_back(w);
      else list.insert(std::find(list.begin(), list.end(), a) + 1, w);
      if (visible) {
        InvalidateWnd(w, nullptr, true, true);
        if (eraseNow) EraseTreeNow(w);
        // The new place is already taken, so the call succeeded even though the window is gone.
        if (!FromHandle(h)) return TRUE;
      }
    }
  }
  if ((moved || sized || frame) && visible && redraw) {
    // Pixels live in the top-level buffer, so a moved child is drawn again where it now is.
    if (w->parent || sized || frame) {
      InvalidateFrame(w);
      InvalidateWnd(w, nullptr, true, true);
      // Erased as part of this call, the uncovered part of the parent with it (SWP_DEFERERASE
      // leaves both to BeginPaint).
      if (eraseNow) EraseTreeNow(w->parent && (moved || sized) ? w->parent : w);
      if (!FromHandle(h)) return TRUE;
    }
  }
  if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE))
    ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) ShowWindow(h, SW_HIDE);
  if (!FromHandle(h)) return TRUE;
  wp.x = nr.left;
  wp.y = nr.top;
  if (!moved) wp.flags |= SWP_NOMOVE;
  // A frame change can resize the client area while the outer size stays. SWP_NOSIZE is then
  // cleared even if the caller passed it, so the window learns of its new client size.
  if (!sized && !clientSized) wp.flags |= SWP_NOSIZE;
  else wp.flags &= ~SWP_NOSIZE;
  Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

// A null handle in the second argument equals HWND_TOP; SWP_NOZORDER keeps it from raising the
// window.
BOOL WINAPI MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetWindowRect(HWND h, LPRECT r) {
  if (!r) return FALSE;
  if (h == kDesktop)
    return SetRect(r, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  // A child's rect is relative to its parent, so the screen position has to be worked out through
  // the ancestors.
  POINT o = WindowOrigin(w);
  *r = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND h, LPRECT r) {
  if (!r) return FALSE;
  if (h == kDesktop) return GetWindowRect(h, r);
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  *r = ClientRectOf(w);
  return TRUE;
}

// Gives the screen position of the point that a handle's client coordinates start from. A null
// handle stands for the screen, as the desktop does, with offset (0,0); a stale one fails.
static bool ScreenOffset(HWND h, POINT* o) {
  if (!h || h == kDesktop) {
    *o = {0, 0};
    return true;
  }
  Wnd* w = FromHandle(h);
  if (!w) return false;
  *o = ClientOrigin(w);
  return true;
}

BOOL WINAPI ScreenToClient(HWND h, LPPOINT p) {
  POINT o;
  if (!p || !ScreenOffset(h, &o)) return FALSE;
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND h, LPPOINT p) {
  POINT o;
  if (!p || !ScreenOffset(h, &o)) return FALSE;
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  POINT a, b;
  if (!ScreenOffset(from, &a) || !ScreenOffset(to, &b)) return 0;
  // From a client origin of (118,90) to one of (108,80), each point moves by (10,10).
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // Packs the low 16 bits of each shift. A result of 0 can mean a failed lookup or simply no
  // shift.
  return MAKELONG((WORD)(short)dx, (WORD)(short)dy);
}

// Each window comes before its own descendants, siblings from the top of the Z order down. Handles
// are gathered and not pointers, so the caller can tell which windows have gone since.
static void CollectDescendants(Wnd* w, std::vector<HWND>* out) {
  for (Wnd* c : w->children) {
    out->push_back(c->hwnd);
    CollectDescendants(c, out);
  }
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> list;
  if (!parent || parent == kDesktop) {
    for (Wnd* t : TopLevels()) list.push_back(t->hwnd);
  } else {
    Wnd* w = FromHandle(parent);
    if (!w) return FALSE;
    CollectDescendants(w, &list);
  }
  // Runs over a snapshot, so the callback may create or destroy windows: those destroyed are
  // skipped, and new ones are not visited.
  for (HWND h : list)
    if (FromHandle(h) && !fn(h, lp)) break;
  return TRUE;
}

BOOL WINAPI SetWindowTextW(HWND h, LPCWSTR s) {
  if (!FromHandle(h)) return FALSE;
  // The text is set by the window procedure, so a replaced procedure sees the change too. Null is
  // sent as an empty string.
  return (BOOL)SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : L""));
}

int WINAPI GetWindowTextW(HWND h, LPWSTR buf, int max) {
  if (!FromHandle(h) || !buf || max <= 0) return 0;
  // Leaves an empty string in the buffer if the procedure does not answer the message.
  buf[0] = 0;
  return (int)SendMessageW(h, WM_GETTEXT, (WPARAM)max, reinterpret_cast<LPARAM>(buf));
}

int WINAPI GetWindowTextLengthW(HWND h) {
  if (!FromHandle(h)) return 0;
  return (int)SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
}

// A name can be a number in place of a pointer, and must not be read as text then. The number 5
// becomes the key "#5", the same key as the string "#5".
static std::wstring PropKey(LPCWSTR s) {
  if (IS_INTRESOURCE(s)) return L"#" + std::to_wstring((uintptr_t)s);
  return s;
}

BOOL WINAPI SetPropW(HWND h, LPCWSTR name, HANDLE data) {
  Wnd* w = FromHandle(h);
  if (!w || !name) return FALSE;
  // Replaces an earlier value under the same name without releasing it; the window does not own
  // what the handle refers to.
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND h, LPCWSTR name) {
  Wnd* w = FromHandle(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND h, LPCWSTR name) {
  Wnd* w = FromHandle(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  // Taken out before the erase, which invalidates the iterator, and returned so that the caller
  // can release it.
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}
