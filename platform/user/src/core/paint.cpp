// Painting as the platform does it: update regions that accumulate, WM_PAINT only when the queue is
// empty and a parent before its children, BeginPaint that validates the window it is called on,
// the background erased at once when a window is shown, uncovered, moved, sized or restored (only
// InvalidateRect(..., TRUE) leaves it to BeginPaint), and device contexts that draw straight into
// the top-level window's pixels.
#include <algorithm>

#include "platform/gdi/layer/target.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

struct DcInfo {
  HWND top;
  HWND owner;
  RECT clip;  // top-level window coordinates
  bool paint;
};
std::map<HDC, DcInfo>& Dcs() {
  static std::map<HDC, DcInfo> d;
  return d;
}

RECT Bounds(const std::vector<RECT>& rs) {
  RECT b{0, 0, 0, 0};
  for (const RECT& r : rs) UnionRect(&b, &b, &r);
  return b;
}

bool Contains(const RECT& outer, const RECT& in) {
  return in.left >= outer.left && in.top >= outer.top && in.right <= outer.right &&
         in.bottom <= outer.bottom;
}

void AddRect(std::vector<RECT>& region, const RECT& r) {
  if (plat::base::IsEmpty(r)) return;
  for (const RECT& e : region)
    if (Contains(e, r)) return;
  region.erase(std::remove_if(region.begin(), region.end(),
                              [&](const RECT& e) { return Contains(r, e); }),
               region.end());
  region.push_back(r);
  if (region.size() > 64) region = {Bounds(region)};  // keeps the work bounded
}

void RegionSubtract(std::vector<RECT>& region, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& r : region) {
    RECT i;
    if (!plat::base::Intersect(&i, r, cut)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
  }
  region.swap(out);
}

uint32_t scratchPixel = 0;

HDC MakeDC(Wnd* w, bool client, const RECT* localClip, bool paint) {
  Wnd* top = TopOf(w);
  plat::gdi::Target t;
  t.row0 = top->pixels.empty() ? &scratchPixel : top->pixels.data();
  t.rowStep = top->width;
  t.width = top->pixels.empty() ? 1 : top->width;
  t.height = top->pixels.empty() ? 1 : top->height;
  POINT to = WindowOrigin(top);
  POINT o = client ? ClientOrigin(w) : WindowOrigin(w);
  t.origin = {o.x - to.x, o.y - to.y};
  RECT clip = client ? VisibleClientInTop(w) : VisibleWindowInTop(w);
  if (localClip) {
    RECT lc = *localClip;
    OffsetRect(&lc, t.origin.x, t.origin.y);
    plat::base::Intersect(&clip, clip, lc);
  }
  if (top->pixels.empty()) clip = {0, 0, 0, 0};
  t.clip = ToPixels(top, clip);
  t.dpi = top->pixelDpi;
  HDC dc = plat::gdi::CreateTargetDC(t);
  if (dc) {
    Dcs()[dc] = DcInfo{top->hwnd, w->hwnd, clip, paint};
    MarkDirty(top, clip);
  }
  return dc;
}

void FreeDC(HDC dc) {
  auto it = Dcs().find(dc);
  if (it == Dcs().end()) return;
  if (Wnd* top = FromHandle(it->second.top)) MarkDirty(top, it->second.clip);
  Dcs().erase(it);
  plat::gdi::DeleteTargetDC(dc);
}

// WM_ERASEBKGND through dc, which is clipped to the bounds of the update region: what lies in
// those bounds but outside the region keeps its pixels, as under the platform's clip to the region
// itself.
LRESULT EraseUpdate(Wnd* w, HDC dc, const std::vector<RECT>& region) {
  HWND h = w->hwnd;
  Wnd* top = TopOf(w);
  std::vector<RECT> holes{Bounds(region)};
  for (const RECT& r : region) RegionSubtract(holes, r);
  struct Kept {
    RECT r;
    std::vector<uint32_t> px;
  };
  std::vector<Kept> kept;
  auto info = Dcs().find(dc);
  if (info != Dcs().end() && !top->pixels.empty()) {
    POINT o = ClientOrigin(w), to = WindowOrigin(top);
    for (RECT r : holes) {
      OffsetRect(&r, o.x - to.x, o.y - to.y);
      if (!plat::base::Intersect(&r, r, info->second.clip)) continue;
      r = ToPixels(top, r);
      Kept k{r, {}};
      for (LONG y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = &top->pixels[(size_t)y * top->width];
        k.px.insert(k.px.end(), row + r.left, row + r.right);
      }
      kept.push_back(std::move(k));
    }
  }
  const int width = top->width, height = top->height;
  LRESULT result = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (kept.empty() || !FromHandle(h) || top->width != width || top->height != height) return result;
  for (const Kept& k : kept) {
    const uint32_t* from = k.px.data();
    for (LONG y = k.r.top; y < k.r.bottom; ++y, from += k.r.right - k.r.left)
      std::copy(from, from + (k.r.right - k.r.left),
                &top->pixels[(size_t)y * top->width + k.r.left]);
  }
  return result;
}

// A window painted through its own BeginPaint takes its area out of the update regions of the
// windows it lies in, so their erase still to come leaves what it drew: the program paints the
// preview from the dialog's WM_PAINT, before the dialog's own BeginPaint erases (Wine was seen to
// keep the child's pixels there; a ValidateRect of the child does not).
void TakeFromParents(Wnd* w) {
  RECT r = w->rect;  // in the parent's client coordinates
  for (Wnd* p = w->parent; p; p = p->parent) {
    if (!p->update.empty()) {
      RegionSubtract(p->update, r);
      if (p->update.empty()) p->erase = false;
    }
    OffsetRect(&r, p->rect.left + p->client.left, p->rect.top + p->client.top);
  }
}

bool IncludeChildren(Wnd* w, UINT flags) {
  if (flags & RDW_ALLCHILDREN) return true;
  if (flags & RDW_NOCHILDREN) return false;
  return !(w->style & WS_CLIPCHILDREN);
}

void EraseNow(Wnd* w, bool children) {
  HWND h = w->hwnd;
  if (!IsVisibleTree(w)) return;
  if (w->ncPaint) {
    w->ncPaint = false;
    Send(w, WM_NCPAINT, 1, 0);
    if (!FromHandle(h)) return;
  }
  if (w->erase && !w->update.empty()) {
    w->erase = false;
    RECT box = Bounds(w->update);
    HDC dc = MakeDC(w, true, &box, false);
    EraseUpdate(w, dc, w->update);
    FreeDC(dc);
    if (!FromHandle(h)) return;
  }
  if (!children) return;
  std::vector<HWND> kids;
  for (Wnd* c : w->children) kids.push_back(c->hwnd);
  for (HWND k : kids)
    if (Wnd* c = FromHandle(k)) EraseNow(c, true);
}

void PaintNow(Wnd* w, bool children) {
  HWND h = w->hwnd;
  if (!IsVisibleTree(w)) return;
  if (w->ncPaint && w->update.empty()) {
    w->ncPaint = false;
    Send(w, WM_NCPAINT, 1, 0);
  }
  if (!w->update.empty()) Send(w, WM_PAINT, 0, 0);
  if (!children || !FromHandle(h)) return;
  std::vector<HWND> kids;
  for (Wnd* c : w->children) kids.push_back(c->hwnd);
  for (HWND k : kids)
    if (Wnd* c = FromHandle(k)) PaintNow(c, true);
}

Wnd* FindPaint(Wnd* w) {
  if (!(w->style & WS_VISIBLE) || w->noRedraw) return nullptr;
  if (w->ncPaint && w->update.empty()) {
    w->ncPaint = false;
    Send(w, WM_NCPAINT, 1, 0);
  }
  if (!w->update.empty()) return w;
  for (Wnd* c : w->children)
    if (Wnd* f = FindPaint(c)) return f;
  return nullptr;
}

}  // namespace

void InvalidateWnd(Wnd* w, const RECT* rc, bool erase, bool children) {
  RECT cr = ClientRectOf(w);
  RECT r = cr;
  if (rc) plat::base::Intersect(&r, *rc, cr);
  if (!plat::base::IsEmpty(r)) {
    AddRect(w->update, r);
    if (erase) w->erase = true;
  }
  if (!children) return;
  for (Wnd* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    RECT i;
    if (!plat::base::Intersect(&i, r, c->rect)) continue;
    // Parts of the child's frame are painted again too.
    RECT inClient = i;
    OffsetRect(&inClient, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    RECT childClient = ClientRectOf(c);
    RECT ci;
    if (!plat::base::Intersect(&ci, inClient, childClient) || !EqualRect(&ci, &inClient))
      c->ncPaint = true;
    InvalidateWnd(c, &inClient, erase, true);
  }
}

void InvalidateFrame(Wnd* w) {
  if (w->client.left != 0 || w->client.top != 0 ||
      w->client.right != w->rect.right - w->rect.left ||
      w->client.bottom != w->rect.bottom - w->rect.top)
    w->ncPaint = true;
}

// dirty is kept in pixels, what the display is handed.
void MarkDirty(Wnd* top, const RECT& rc) {
  if (plat::base::IsEmpty(rc)) return;
  RECT px = ToPixels(top, rc);
  UnionRect(&top->dirty, &top->dirty, &px);
}

void FillPixels(Wnd* top, const RECT& rc, COLORREF color) {
  RECT r;
  if (!plat::base::Intersect(&r, ToPixels(top, rc), RECT{0, 0, top->width, top->height})) return;
  uint32_t px =
      ((uint32_t)GetRValue(color) << 16) | ((uint32_t)GetGValue(color) << 8) | GetBValue(color);
  for (LONG y = r.top; y < r.bottom; ++y)
    std::fill_n(&top->pixels[(size_t)y * top->width + r.left], r.right - r.left, px);
  UnionRect(&top->dirty, &top->dirty, &r);
}

void RescalePixels(Wnd* top, int dpi) {
  dpi = std::max(96, dpi);
  if (top->parent || top->awareness != plat::dpi::Awareness::GdiScaled || dpi == top->pixelDpi)
    return;
  top->pixelDpi = dpi;
  ResizeSurface(top);
  if (top->surface)
    if (auto* b = plat::user::Display()) {
      RECT px = ToPixels(top, LayoutBounds(top));
      if (b->SetWindowDpi) b->SetWindowDpi(top->surface, dpi, true);
      POINT at = ScreenToDisplay(top, POINT{top->rect.left, top->rect.top});
      b->SetBounds(top->surface, at.x, at.y, px.right, px.bottom);
      b->SetClientArea(top->surface, ToPixels(top, top->client),
                       {HasCaption(top->style), (top->style & WS_MINIMIZEBOX) != 0,
                        (top->style & WS_MAXIMIZEBOX) != 0});
    }
  // Everything is drawn again at the new resolution, the frame included.
  InvalidateAllNow(top);
}

bool FindPaintWindow(HWND filter, MSG* msg) {
  std::vector<Wnd*> roots;
  if (filter && filter != reinterpret_cast<HWND>(-1)) {
    if (Wnd* f = FromHandle(filter)) roots.push_back(f);
  } else if (!filter) {
    roots = TopLevels();
  }
  for (Wnd* r : roots) {
    if (!IsVisibleTree(r)) continue;
    if (Wnd* w = FindPaint(r)) {
      *msg = MSG{w->hwnd, WM_PAINT, 0, 0, Now(), {0, 0}};
      return true;
    }
  }
  return false;
}

void PresentTop(Wnd* t) {
  auto* b = plat::user::Display();
  if (!b || !t->surface || plat::base::IsEmpty(t->dirty) || !(t->style & WS_VISIBLE)) return;
  RECT d;
  plat::base::Intersect(&d, t->dirty, RECT{0, 0, t->width, t->height});
  t->dirty = {0, 0, 0, 0};
  if (!plat::base::IsEmpty(d))
    b->Present(t->surface, t->pixels.data(), t->width, t->height, t->width * 4, d);
}

void PresentAll() {
  for (Wnd* t : TopLevels()) PresentTop(t);
}

void EraseTreeNow(Wnd* w) { EraseNow(w, true); }

// Shown or restored from minimised: everything is painted again, and, as for any showing or
// sizing, the background is erased as part of the change.
void InvalidateAllNow(Wnd* top) {
  InvalidateFrame(top);
  InvalidateWnd(top, nullptr, true, true);
  EraseNow(top, true);
}

HDC WindowDC(Wnd* w) { return MakeDC(w, false, nullptr, false); }
void ReleaseWindowDC(HDC dc) { FreeDC(dc); }

void ResetPaint() {
  std::vector<HDC> dcs;
  for (auto& [dc, info] : Dcs()) dcs.push_back(dc);
  for (HDC dc : dcs) FreeDC(dc);
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI InvalidateRect(HWND h, const RECT* rc, BOOL erase) {
  if (!h) {
    for (Wnd* t : TopLevels()) InvalidateWnd(t, nullptr, erase, true), InvalidateFrame(t);
    return TRUE;
  }
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  InvalidateWnd(w, rc, erase != FALSE, IncludeChildren(w, 0));
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND h, const RECT* rc) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  ++w->validations;
  if (!rc) {
    w->update.clear();
    w->erase = false;
  } else {
    RegionSubtract(w->update, *rc);
    if (w->update.empty()) w->erase = false;
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND h, LPRECT rc, BOOL erase) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  RECT b = Bounds(w->update);
  if (rc) *rc = b;
  if (erase && w->erase && !plat::base::IsEmpty(b)) EraseNow(w, false);
  return !plat::base::IsEmpty(b);
}

BOOL WINAPI UpdateWindow(HWND h) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  if (IsVisibleTree(w) && !w->update.empty()) {
    Send(w, WM_PAINT, 0, 0);
    // On the platform painting reaches the screen at once; here the top-level's new pixels are
    // handed to the display now, even while a long handler keeps the message loop away.
    if (FromHandle(h)) PresentTop(TopOf(w));
  }
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND h, const RECT* rc, HRGN, UINT flags) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  bool children = IncludeChildren(w, flags);
  if (flags & RDW_INVALIDATE) {
    InvalidateWnd(w, rc, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_FRAME) InvalidateFrame(w);
  }
  if (flags & RDW_VALIDATE) {
    if (rc) RegionSubtract(w->update, *rc);
    else w->update.clear();
    if (flags & RDW_NOFRAME) w->ncPaint = false;
  }
  if (flags & RDW_NOERASE) w->erase = false;
  if (flags & (RDW_ERASENOW | RDW_UPDATENOW)) EraseNow(w, children);
  if ((flags & RDW_UPDATENOW) && FromHandle(h)) PaintNow(w, children);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  Wnd* w = FromHandle(h);
  if (!w || !ps) return nullptr;
  if (w->ncPaint) {
    w->ncPaint = false;
    Send(w, WM_NCPAINT, 1, 0);
    if (!FromHandle(h)) return nullptr;
  }
  std::vector<RECT> region;
  region.swap(w->update);
  RECT box = Bounds(region);
  bool erase = w->erase;
  ++w->validations;
  w->erase = false;
  TakeFromParents(w);
  *ps = PAINTSTRUCT{};
  ps->rcPaint = box;
  HDC dc = MakeDC(w, true, &box, true);
  ps->hdc = dc;
  ps->fErase = erase ? TRUE : FALSE;
  if (erase && dc) ps->fErase = EraseUpdate(w, dc, region) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) FreeDC(ps->hdc);
  return TRUE;
}

namespace {
uint32_t screenPixel = 0;
}

HDC WINAPI GetDC(HWND h) {
  if (!h || h == GetDesktopWindow()) {
    // The screen: a DC that answers questions (GetDeviceCaps) and draws nowhere.
    plat::gdi::Target t;
    t.row0 = &screenPixel;
    t.rowStep = 1;
    t.width = t.height = 1;
    t.clip = {0, 0, 0, 0};
    HDC dc = plat::gdi::CreateTargetDC(t);
    if (dc) Dcs()[dc] = DcInfo{nullptr, nullptr, {0, 0, 0, 0}, false};
    return dc;
  }
  Wnd* w = FromHandle(h);
  if (!w) return nullptr;
  return MakeDC(w, true, nullptr, false);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  if (!Dcs().count(dc)) return 0;
  FreeDC(dc);
  return 1;
}
