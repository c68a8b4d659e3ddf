// Fonts and text: LOGFONTW resolved through fontconfig and rendered with FreeType as grey-scale
// anti-aliased glyphs blended in the text colour. Faces at a size and their glyphs are cached,
// because the controls draw text on every paint; the cache is bounded, so a huge font (a
// template may ask for 8000 points) cannot keep gigabytes of glyphs alive. The platform's dialog
// faces ("MS Shell Dlg", "MS UI Gothic", "Tahoma" ...) resolve to a Japanese-capable sans-serif
// font (IPA Gothic), so Japanese text always renders.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/layer/nocase.h"
#include "platform/base/layer/utf8.h"
#include "platform/gdi/src/font_answers.h"
#include "platform/gdi/src/internal.h"
#include "platform/kernel/layer/paths.h"

namespace plat::gdi {

// left and top place the bitmap relative to the pen and the baseline, top counting upwards. alpha
// holds width times height coverage values from 0 to 255, row after row without padding, and stays
// empty for a glyph that draws nothing.
struct Glyph {
  int width = 0, height = 0, left = 0, top = 0, advance = 0;
  bool dropped = false;  // only the metrics are kept; the bitmap is made again when drawn
  std::vector<uint8_t> alpha;
};

// Glyph bitmaps one face keeps (a dialog's glyphs take a few hundred bytes each); past this a
// glyph keeps its metrics and is rendered again each time it is drawn.
constexpr size_t kGlyphBytesKept = size_t(4) << 20;
// Faces larger than this em (in pixels) are released with the last font that uses them.
constexpr double kLargestKeptEm = 128;

// One FreeType face per font file, shared by its instances at every size: the auto-hinter walks a
// face's whole character map once, when it first hints a glyph of it, so a face opened per size
// paid that walk again for each (a dialog's fonts are one file at two or three sizes).
struct SharedFace {
  FT_Face face = nullptr;
  std::mutex lock;  // the face's active size and glyph slot are one for all its instances
  ~SharedFace() {
    if (face) FT_Done_Face(face);
  }
};

struct FontInstance {
  std::shared_ptr<SharedFace> shared;
  FT_Face face = nullptr;  // shared->face, made to this instance's size when used
  FT_Size size = nullptr;
  bool emboldenSynth = false;
  bool italicSynth = false;
  bool underline = false, strikeOut = false;
  int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0, weight = FW_NORMAL;
  int underlinePos = 0, underlineThickness = 1;
  bool fixedPitch = false;
  double em = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
  size_t glyphBytes = 0;  // bitmaps held in glyphs
  Glyph scratch;          // the last glyph drawn past the budget
  ~FontInstance() {
    if (size) {
      std::lock_guard<std::mutex> g(shared->lock);
      FT_Done_Size(size);
    }
  }
  // The glyph with its bitmap; valid until the next call.
  const Glyph& Get(uint32_t ch);
  int AdvanceOf(uint32_t ch);

 private:
  Glyph Render(uint32_t ch);
};

namespace {

// Initialised once, on first use. A failure is remembered as null, so later calls to Build return
// at once instead of trying again.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

bool IsDialogFace(const std::wstring& lower) {
  static const wchar_t* const names[] = {L"",
                                         L"ms shell dlg",
                                         L"ms shell dlg 2",
                                         L"ms ui gothic",
                                         L"tahoma",
                                         L"microsoft sans serif",
                                         L"ms sans serif",
                                         L"system",
                                         L"segoe ui",
                                         L"meiryo",
                                         L"meiryo ui",
                                         L"ms gothic",
                                         L"ms pgothic",
                                         L"ｍｓ ｐゴシック",
                                         L"ｍｓ ゴシック"};
  for (const wchar_t* n : names)
    if (lower == n) return true;
  return false;
}

// fontconfig's pattern syntax treats '-', ':' and ',' specially.
std::string EscapeFamily(const std::string& s) {
  std::string r;
  for (char c : s) {
    // Each special character gets a backslash, so the family A-B becomes A\-B and its hyphen is
    // not read as the start of a point size. The backslash is escaped too, or it would swallow the
    // character after it.
    if (c == '-' || c == ':' || c == ',' || c == '\\') r += '\\';
    r += c;
  }
  return r;
}

FontFile Resolve(const LOGFONTW& lf) {
  std::wstring lower = plat::base::FoldCase(lf.lfFaceName);
  std::string style = lf.lfWeight >= FW_SEMIBOLD ? ":weight=bold" : "";
  if (lf.lfItalic) style += ":slant=italic";
  std::string families;
  if (IsDialogFace(lower)) {
    families = "IPAPGothic,IPAGothic";
  } else {
    families = EscapeFamily(plat::base::ToUtf8(lf.lfFaceName)) + ",IPAPGothic,IPAGothic";
  }
  FontFile f = MatchFont(families + ",sans\\-serif:lang=ja" + style);
  if (!f.ok) f = MatchFont("sans\\-serif:lang=ja");
  if (!f.ok) f = MatchFont("sans\\-serif");
  return f;
}

// The em size in pixels for a LOGFONTW height: negative is the em height itself, positive the
// cell height (ascent plus descent), zero a default.
double EmPixels(FT_Face face, LONG lfHeight) {
  if (lfHeight < 0) return -static_cast<double>(lfHeight);
  if (lfHeight == 0) return 12.0;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The cell is measured in font units, from the OS/2 table when it has usable values and
  // otherwise from the face's own ascender and descender, which is negative below the baseline.
  // With 2048 units per em and a cell of 2560, a height of 20 gives an em of 20 * 2048 / 2560 = 16
  // pixels.
  double cell = os2 && os2->usWinAscent + os2->usWinDescent > 0
                    ? os2->usWinAscent + os2->usWinDescent
                    : face->ascender - face->descender;
  if (cell <= 0) cell = face->units_per_EM;
  return lfHeight * static_cast<double>(face->units_per_EM) / cell;
}

std::shared_ptr<FontInstance> Build(const LOGFONTW& lf) {
  FT_Library lib = Library();
  if (!lib) return nullptr;
  FontFile file = Resolve(lf);
  if (!file.ok) return nullptr;
  static std::map<std::pair<std::string, int>, std::weak_ptr<SharedFace>> faces;  // under Cache()
  std::shared_ptr<SharedFace> shared = faces[{file.path, file.index}].lock();
  if (!shared) {
    shared = std::make_shared<SharedFace>();
    if (FT_New_Face(lib, file.path.c_str(), file.index, &shared->face) != 0) {
      shared->face = nullptr;
      return nullptr;
    }
    faces[{file.path, file.index}] = shared;
  }
  auto inst = std::make_shared<FontInstance>();
  std::unique_lock<std::mutex> g(shared->lock);
  FT_Face face = shared->face;
  if (FT_New_Size(face, &inst->size) != 0) return nullptr;
  inst->shared = shared;
  inst->face = face;
  FT_Activate_Size(inst->size);
  double em = EmPixels(face, lf.lfHeight);
  em = std::max(1.0, std::min(em, 2000.0));
  inst->em = em;
  if (FT_IS_SCALABLE(face)) {
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
  } else if (face->num_fixed_sizes > 0) {
    FT_Select_Size(face, 0);
  }
  double scale = em / face->units_per_EM;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea =
      static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double asc = os2 ? os2->usWinAscent : face->ascender;
  double desc = os2 ? os2->usWinDescent : -face->descender;
  inst->ascent = static_cast<int>(std::lround(asc * scale));
  inst->descent = static_cast<int>(std::lround(desc * scale));
  if (lf.lfHeight > 0) inst->descent = std::max(0, static_cast<int>(lf.lfHeight) - inst->ascent);
  inst->height = inst->ascent + inst->descent;
  inst->internalLeading = std::max(0, inst->height - static_cast<int>(std::lround(em)));
  if (hhea) {
    double gap = hhea->Line_Gap - ((asc + desc) - (hhea->Ascender - hhea->Descender));
    inst->externalLeading = std::max(0, static_cast<int>(std::lround(gap * scale)));
  }
  inst->weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(lf.lfWeight);
  inst->emboldenSynth = lf.lfWeight >= FW_SEMIBOLD && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  inst->italicSynth = lf.lfItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  inst->underline = lf.lfUnderline != 0;
  inst->strikeOut = lf.lfStrikeOut != 0;
  inst->fixedPitch = FT_IS_FIXED_WIDTH(face);
  inst->underlinePos =
      std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
  inst->underlineThickness =
      std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
  g.unlock();
  // The platform defines the average width by the letter x.
  inst->aveCharWidth = inst->AdvanceOf(L'x');
  inst->maxCharWidth =
      std::max(inst->aveCharWidth, static_cast<int>(std::lround(face->max_advance_width * scale)));
  return inst;
}

// The map finds an instance that some font still uses without keeping it alive, while keep holds
// strong references so that a font deleted and created again need not reopen its file. The lock
// guards both.
struct InstanceCache {
  std::mutex lock;
  std::map<std::vector<LONG>, std::weak_ptr<FontInstance>> map;
  std::vector<std::shared_ptr<FontInstance>> keep;  // the most recent ones stay alive
};

InstanceCache& Cache() {
  static InstanceCache c;
  return c;
}

std::vector<LONG> Key(const LOGFONTW& lf) {
  std::vector<LONG> k{lf.lfHeight, lf.lfWeight >= FW_SEMIBOLD ? 1 : 0, lf.lfItalic ? 1 : 0,
                      lf.lfUnderline ? 1 : 0, lf.lfStrikeOut ? 1 : 0};
  std::wstring lower = plat::base::FoldCase(lf.lfFaceName);
  // Resolve gives all these names the same families, so they share one entry instead of opening
  // the same file once for each name.
  if (IsDialogFace(lower)) lower = L"*";
  for (wchar_t c : lower) k.push_back(static_cast<LONG>(c));
  return k;
}

}  // namespace

const Glyph& FontInstance::Get(uint32_t ch) {
  auto it = glyphs.find(ch);
  if (it != glyphs.end() && !it->second.dropped) return it->second;
  Glyph g = Render(ch);
  // A glyph is stored whole only on its first request and only if it fits. With 4,194,000 bytes
  // held of the 4,194,304 allowed, a glyph of 300 bytes is kept and one of 400 is not. The latter
  // leaves its metrics in the map and is rendered into scratch on each draw, which overwrites the
  // previous scratch glyph.
  if (it == glyphs.end() && glyphBytes + g.alpha.size() <= kGlyphBytesKept) {
    glyphBytes += g.alpha.size();
    return glyphs.emplace(ch, std::move(g)).first->second;
  }
  if (it == glyphs.end()) {
    glyphs.emplace(ch, Glyph{g.width, g.height, g.left, g.top, g.advance, true, {}});
  }
  scratch = std::move(g);
  return scratch;
}

// An entry without its bitmap still has the right advance, so measuring text renders a character
// at most once, even when the budget is used up.
int FontInstance::AdvanceOf(uint32_t ch) {
  auto it = glyphs.find(ch);
  return it != glyphs.end() ? it->second.advance : Get(ch).advance;
}

// What a name's stand-ins show (the host name's own text, see plat::kernel::WidePath): a
// character a Windows name cannot hold as that character, a byte that is not UTF-8 as its
// Latin-1 character (each byte then looks different), and what has no glyph of its own (a
// control character, a byte 0x80-0x9F) as the geta mark 〓, which Japanese text has long shown
// for a character it cannot show. Not U+FFFD, which the dialog face lacks, nor '?', which a name
// may now really hold. Only the drawing changes: the text is the control's as it was.
namespace {
constexpr uint32_t kNoGlyph = 0x3013;
uint32_t Shown(uint32_t ch) {
  uint32_t held = plat::kernel::HeldCharacter(static_cast<wchar_t>(ch));
  if (held != ch) return held < 0x20 ? kNoGlyph : held;
  if (ch >= 0xDC80 && ch <= 0xDCFF) return ch < 0xDCA0 ? kNoGlyph : ch - 0xDC00;
  return ch;
}
}  // namespace

Glyph FontInstance::Render(uint32_t ch) {
  Glyph g;
  std::lock_guard<std::mutex> held(shared->lock);
  FT_Activate_Size(size);
  // Control characters draw nothing; a character the face lacks draws as '?', a stand-in's as 〓.
  uint32_t shown = Shown(ch);
  FT_UInt index = shown < 0x20 ? 0 : FT_Get_Char_Index(face, shown);
  if (index == 0 && shown != ch) index = FT_Get_Char_Index(face, kNoGlyph);
  if (index == 0 && shown >= 0x20) index = FT_Get_Char_Index(face, L'?');
  if (index && FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0) {
    FT_GlyphSlot slot = face->glyph;
    if (emboldenSynth) FT_GlyphSlot_Embolden(slot);
    if (italicSynth) FT_GlyphSlot_Oblique(slot);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_Bitmap& b = slot->bitmap;
      g.width = static_cast<int>(b.width);
      g.height = static_cast<int>(b.rows);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.alpha.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
      for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.alpha[static_cast<size_t>(y) * g.width], b.buffer + y * b.pitch,
                    static_cast<size_t>(g.width));
    }
  }
  return g;
}

namespace {

std::shared_ptr<FontInstance> Instance(const LOGFONTW& lf) {
  InstanceCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  auto key = Key(lf);
  auto it = c.map.find(key);
  std::shared_ptr<FontInstance> inst;
  if (it != c.map.end()) inst = it->second.lock();
  if (!inst) {
    inst = Build(lf);
    if (!inst) return nullptr;
    c.map[key] = inst;
    if (inst->em <= kLargestKeptEm) {
      c.keep.push_back(inst);
      if (c.keep.size() > 16) c.keep.erase(c.keep.begin());
    }
  }
  return inst;
}

FontInstance* InstanceOf(Object* font) {
  if (!font) return nullptr;
  if (!font->instance) font->instance = Instance(font->lf);
  return font->instance.get();
}

FontInstance* DcFont(Dc* dc) { return dc ? InstanceOf(dc->s.font) : nullptr; }

// The font a canvas draws with. Under GDI scaling the text is laid out with the font at 96 DPI (what
// the program measures) and drawn with the same font made at the device's size, so FreeType renders
// it at the real pixel size and it is as sharp as at 100 %.
FontInstance* DrawingFont(Dc* dc, const Canvas& c) {
  if (!c.Scaled()) return DcFont(dc);
  Object* font = dc ? dc->s.font : nullptr;
  if (!font) return nullptr;
  if (!font->scaledInstance || font->scaledDpi != c.dpi) {
    LOGFONTW lf = font->lf;
    long long h = lf.lfHeight == 0 ? -12 : lf.lfHeight;  // the em a height of 0 gets
    long long scaled = (std::llabs(h) * c.dpi + base::kUnscaled / 2) / base::kUnscaled;
    scaled = std::min<long long>(scaled, 1 << 20);
    lf.lfHeight = static_cast<LONG>(h < 0 ? -scaled : scaled);
    lf.lfWidth = static_cast<LONG>((static_cast<long long>(lf.lfWidth) * c.dpi) / base::kUnscaled);
    font->scaledInstance = Instance(lf);
    font->scaledDpi = c.dpi;
  }
  return font->scaledInstance.get();
}

int Advance(FontInstance* f, wchar_t ch) { return f->AdvanceOf(static_cast<uint32_t>(ch)); }

// The plain sum of the advances, with no kerning, which is how DrawGlyphs moves its pen, so
// measured and drawn widths agree.
int Extent(FontInstance* f, const wchar_t* s, size_t n) {
  int w = 0;
  for (size_t i = 0; i < n; ++i) w += Advance(f, s[i]);
  return w;
}

void Blend(uint32_t* p, uint32_t fg, unsigned a) {
  if (a == 0) return;
  if (a == 255) {
    *p = fg;
    return;
  }
  // The arithmetic is signed because the text colour may be darker than the background. Going from
  // 200 to 0 at coverage 128 gives 200 + (-25600 + 127) / 255 = 200 - 99 = 101. Each result stays
  // within 0 to 255, so no channel spills into its neighbour, and the top byte comes out as zero.
  uint32_t d = *p;
  auto ch = [&](int shift) {
    int dv = (d >> shift) & 0xFF, fv = (fg >> shift) & 0xFF;
    return static_cast<uint32_t>(dv + ((fv - dv) * static_cast<int>(a) + 127) / 255) << shift;
  };
  *p = ch(16) | ch(8) | ch(0);
}

// Draw a run of glyphs with the cell's top-left at (x, y) in buffer coordinates, clipped to clip.
void DrawGlyphs(const Canvas& c, FontInstance* f, uint32_t fg, int x, int y, const wchar_t* s,
                size_t n, const INT* dx, RECT clip) {
  if (!plat::base::Intersect(&clip, clip, c.clip)) return;
  int baseline = y + f->ascent;
  int pen = x;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = f->Get(static_cast<uint32_t>(s[i]));
    // top counts upwards from the baseline and is therefore subtracted: with y 10, ascent 12 and
    // top 9, the bitmap starts at row 22 - 9 = 13. A glyph wholly outside the clip gives an end
    // before its start, and the loops below do not run.
    int gx = pen + g.left, gy = baseline - g.top;
    int x0 = std::max<int>(gx, clip.left), x1 = std::min<int>(gx + g.width, clip.right);
    int y0 = std::max<int>(gy, clip.top), y1 = std::min<int>(gy + g.height, clip.bottom);
    for (int yy = y0; yy < y1; ++yy) {
      const uint8_t* a = &g.alpha[static_cast<size_t>(yy - gy) * g.width];
      uint32_t* row = c.t.Pixel(0, yy);
      for (int xx = x0; xx < x1; ++xx) Blend(row + xx, fg, a[xx - gx]);
    }
    // The caller's spacing replaces the glyph's own advance, just as ExtTextOutW does when it adds
    // up the width for the background and the decorations.
    pen += dx ? dx[i] : g.advance;
  }
}

void FillColor(const Canvas& c, RECT r, COLORREF color) {
  if (!plat::base::Intersect(&r, r, c.clip)) return;
  uint32_t p = ToPixel(color & 0xFFFFFFu);
  for (int y = r.top; y < r.bottom; ++y) std::fill(c.t.Pixel(r.left, y), c.t.Pixel(r.right, y), p);
}

void Decorations(const Canvas& c, FontInstance* f, COLORREF color, int x, int y, int width,
                 RECT clip) {
  if (!plat::base::Intersect(&clip, clip, c.clip)) return;
  auto line = [&](int top, int thick) {
    RECT r{x, top, x + width, top + thick};
    plat::base::Intersect(&r, r, clip);
    FillColor(c, r, color);
  };
  if (f->underline) line(y + f->ascent + f->underlinePos, f->underlineThickness);
  // The strike-out runs a third of the ascent above the baseline, so 4 pixels up for an ascent of
  // 12, and borrows the underline's thickness.
  if (f->strikeOut) line(y + f->ascent - f->ascent / 3, f->underlineThickness);
}

// Half the integer range on each side, so that even right minus left, 2147483647, still fits in an
// int.
const RECT kNoClip{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};

// The device advance of each glyph of a run laid out at 96 DPI from logical x: the distance between
// the device pixels its logical start and end fall on.
std::vector<INT> DeviceAdvances(const Canvas& c, FontInstance* f, long long x, const wchar_t* s,
                                size_t n, const INT* dx) {
  std::vector<INT> out(n);
  long long at = x;
  for (size_t i = 0; i < n; ++i) {
    long long next = at + (dx ? dx[i] : Advance(f, s[i]));
    out[i] = static_cast<INT>(c.X(next) - c.X(at));
    at = next;
  }
  return out;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

BOOL WINAPI GetTextMetricsW(HDC h, LPTEXTMETRICW tm) {
  FontInstance* f = DcFont(FindDc(h));
  if (!f || !tm) return FALSE;
  TEXTMETRICW t{};
  t.tmHeight = f->height;
  t.tmAscent = f->ascent;
  t.tmDescent = f->descent;
  t.tmInternalLeading = f->internalLeading;
  t.tmExternalLeading = f->externalLeading;
  t.tmAveCharWidth = f->aveCharWidth;
  t.tmMaxCharWidth = f->maxCharWidth;
  t.tmWeight = f->weight;
  t.tmDigitizedAspectX = t.tmDigitizedAspectY = 96;
  t.tmFirstChar = 0x20;
  t.tmLastChar = 0xFFFC;
  t.tmDefaultChar = L'?';
  t.tmBreakChar = L' ';
  t.tmItalic = FindDc(h)->s.font->lf.lfItalic ? 1 : 0;
  t.tmUnderlined = f->underline ? 1 : 0;
  t.tmStruckOut = f->strikeOut ? 1 : 0;
  // The platform's naming is inverted: TMPF_FIXED_PITCH set means a variable-pitch font.
  t.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | (f->fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                       (f->fixedPitch ? FF_MODERN : FF_SWISS);
  // The character set is not part of the cache key, and fonts that differ only in it share an
  // instance, so it has to be read from the DC's own font.
  BYTE cs = FindDc(h)->s.font->lf.lfCharSet;
  t.tmCharSet = cs == DEFAULT_CHARSET ? SHIFTJIS_CHARSET : cs;
  *tm = t;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) {
  FontInstance* f = DcFont(FindDc(h));
  if (!f || !size || count < 0 || (count > 0 && !text)) return FALSE;
  size->cx = Extent(f, text, static_cast<size_t>(count));
  size->cy = f->height;
  return TRUE;
}

BOOL WINAPI GetTextExtentExPointW(HDC h, LPCWSTR text, int count, int maxExtent, LPINT fit,
                                  LPINT dx, LPSIZE size) {
  FontInstance* f = DcFont(FindDc(h));
  if (!f || !size || count < 0 || (count > 0 && !text)) return FALSE;
  int w = 0, n = 0;
  for (int i = 0; i < count; ++i) {
    w += Advance(f, text[i]);
    // dx receives running totals, and they go on past maxExtent. For three advances of 7 and a
    // limit of 15, dx is 7, 14, 21, fit is 2 and the width returned is 21, the whole text.
    if (dx) dx[i] = w;
    if (fit && w <= maxExtent) n = i + 1;
  }
  if (fit) *fit = n;
  size->cx = w;
  size->cy = f->height;
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
  Dc* dc = FindDc(h);
  if (!dc || (count > 0 && !text)) return FALSE;
  FontInstance* f = DcFont(dc);
  if (!f) return FALSE;
  Canvas c;
  if (!MakeCanvas(dc, &c)) return TRUE;
  FontInstance* df = DrawingFont(dc, c);
  if (!df) return FALSE;
  RECT r{};
  if (rect) r = c.ToBuffer(*rect);
  if ((options & ETO_OPAQUE) && rect) FillColor(c, r, dc->s.bkColor);
  // The text's top-left corner at (x, y): the program never changes the text alignment.
  int bx = Canvas::Clamp(c.X(x)), by = Canvas::Clamp(c.Y(y));
  // On a scaled DC each glyph starts where its place in the 96-DPI layout falls (the advances
  // given, or the font's at 96 DPI), so the text stays where the caller measured it: a caret or a
  // selection placed by those measurements meets its glyphs, and no line outgrows its rectangle.
  std::vector<INT> deviceDx;
  if (c.Scaled()) deviceDx = DeviceAdvances(c, f, x, text, count, dx);
  if (c.Scaled()) dx = deviceDx.data();
  int width = 0;
  for (UINT i = 0; i < count; ++i) width += dx ? dx[i] : Advance(df, text[i]);
  RECT clip = (options & ETO_CLIPPED) && rect ? r : kNoClip;
  if (dc->s.bkMode == OPAQUE && count > 0) {
    RECT cell{bx, by, bx + width, by + df->height};
    if (plat::base::Intersect(&cell, cell, clip)) FillColor(c, cell, dc->s.bkColor);
  }
  uint32_t fg = ToPixel(dc->s.textColor & 0xFFFFFFu);
  DrawGlyphs(c, df, fg, bx, by, text, count, dx, clip);
  Decorations(c, df, dc->s.textColor, bx, by, width, clip);
  return TRUE;
}

// ---- DrawTextW ----

namespace {

struct Line {
  std::wstring text;
  std::vector<int> marks;  // indices of mnemonic characters in text
  int trailing = 0;  // the blanks that fitted at the end of a wrapped line: measured, not drawn
};

bool IsWide(wchar_t c) { return Shown(static_cast<uint32_t>(c)) >= 0x2E80; }

// Break opportunities: after a blank, and before or after any wide (CJK) character, as the
// platform breaks Japanese text between characters.
std::vector<Line> Wrap(FontInstance* f, const Line& in, int width, bool breakWords) {
  std::vector<Line> out;
  const std::wstring& s = in.text;
  size_t start = 0;
  while (start < s.size() || out.empty()) {
    if (start >= s.size()) {
      out.push_back(Line{});
      break;
    }
    int w = 0;
    size_t i = start, lastBreak = std::wstring::npos;
    for (; i < s.size(); ++i) {
      int a = Advance(f, s[i]);
      if (w + a > width && i > start) break;
      w += a;
      if (s[i] == L' ') lastBreak = i + 1;
      else if (i + 1 < s.size() && (IsWide(s[i]) || IsWide(s[i + 1]))) lastBreak = i + 1;
    }
    size_t end = i;
    if (i < s.size()) {
      if (s[i] == L' ') {
        end = i;  // the blank that did not fit ends the line
      } else if (lastBreak != std::wstring::npos && lastBreak > start) {
        end = lastBreak;
      } else if (!breakWords) {
        // A word wider than the rectangle stays whole (and is clipped), as on the platform.
        while (end < s.size() && s[end] != L' ' && !IsWide(s[end]) && !IsWide(s[end - 1])) ++end;
      }
    }
    Line l;
    size_t trimEnd = end;
    while (trimEnd > start && s[trimEnd - 1] == L' ') --trimEnd;
    l.text = s.substr(start, trimEnd - start);
    for (size_t b = trimEnd; b < end; ++b) l.trailing += Advance(f, s[b]);
    for (int m : in.marks)
      if (m >= static_cast<int>(start) && m < static_cast<int>(trimEnd))
        l.marks.push_back(m - static_cast<int>(start));
    out.push_back(std::move(l));
    start = end;
    while (start < s.size() && s[start] == L' ') ++start;
    if (start >= s.size()) break;
  }
  return out;
}

void Ellipsize(FontInstance* f, Line* l, int width) {
  if (Extent(f, l->text.data(), l->text.size()) <= width) return;
  const std::wstring dots = L"...";
  int dw = Extent(f, dots.data(), dots.size());
  // Characters go from the end until the rest and the dots fit. With characters and dots 10 wide
  // and a width of 60, "Document" becomes "Doc...". If not even the dots fit, they are all that
  // remains.
  size_t n = l->text.size();
  while (n > 0 && Extent(f, l->text.data(), n) + dw > width) --n;
  l->text = l->text.substr(0, n) + dots;
  l->marks.erase(std::remove_if(l->marks.begin(), l->marks.end(),
                                [&](int m) { return m >= static_cast<int>(n); }),
                 l->marks.end());
}

// The text's lines as written, with its prefix characters read ('&' marks the next character,
// "&&" is a literal '&') and its tabs expanded when asked. A single line takes no line breaks.
std::vector<Line> ReadLines(FontInstance* f, LPCWSTR text, size_t n, UINT format) {
  std::vector<Line> lines(1);
  bool prefix = !(format & DT_NOPREFIX);
  bool single = (format & DT_SINGLELINE) != 0;
  for (size_t i = 0; i < n; ++i) {
    wchar_t ch = text[i];
    if (ch == L'\r' || ch == L'\n') {
      // The break is dropped without a blank in its place, so the words around it join.
      if (single) continue;
      if (ch == L'\r' && i + 1 < n && text[i + 1] == L'\n') ++i;
      lines.emplace_back();
      continue;
    }
    if (prefix && ch == L'&') {
      if (i + 1 < n && text[i + 1] == L'&') {
        ++i;
      } else {
        // The mark is the position the next character will take. An '&' at the very end of the
        // text vanishes without a mark.
        if (i + 1 < n) lines.back().marks.push_back(static_cast<int>(lines.back().text.size()));
        continue;
      }
    }
    if (ch == L'\t' && (format & DT_EXPANDTABS)) {
      int tab = std::max(1, f->aveCharWidth * 8);
      int w = Extent(f, lines.back().text.data(), lines.back().text.size());
      int sp = std::max(1, Advance(f, L' '));
      // Always a later stop, even from a position exactly on one. With an average width of 6 the
      // stops are 48 apart, so from 50 the target is 96; blanks of width 5 go on to 100, passing
      // the stop by less than one blank. The minimums of 1 prevent a division by zero and an
      // endless loop.
      int target = (w / tab + 1) * tab;
      for (int k = w; k < target; k += sp) lines.back().text += L' ';
      continue;
    }
    lines.back().text += ch;
  }
  return lines;
}

// The lines fitted to the rectangle's width: wrapped with DT_WORDBREAK, cut with an ellipsis.
void FitLines(FontInstance* f, std::vector<Line>* lines, int width, UINT format) {
  if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
    std::vector<Line> wrapped;
    for (const Line& l : *lines) {
      auto part = Wrap(f, l, width, (format & DT_EDITCONTROL) != 0);
      wrapped.insert(wrapped.end(), part.begin(), part.end());
    }
    lines->swap(wrapped);
  }
  // This comes after the wrapping, so it also shortens a word that Wrap left whole because it was
  // wider than the rectangle.
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
    for (Line& l : *lines) Ellipsize(f, &l, width);
}

// The top of the first line: the rectangle's, or for a single line centred or at the bottom.
int TopOfText(const RECT& rect, int lineH, UINT format) {
  int top = Canvas::Clamp(rect.top);
  if (format & DT_SINGLELINE) {
    long long height = static_cast<long long>(rect.bottom) - rect.top;
    // From 10 to 40 with a line of 16 the top is 10 + (30 - 16) / 2 = 17. A line taller than the
    // rectangle starts above it, and the difference is taken in 64 bits so that extreme rectangles
    // do not overflow.
    if (format & DT_VCENTER) top = Canvas::Clamp(rect.top + (height - lineH) / 2);
    else if (format & DT_BOTTOM) top = Canvas::Clamp(static_cast<long long>(rect.bottom) - lineH);
  }
  return top;
}

// Each line aligned in the rectangle and drawn (clipped to it unless DT_NOCLIP), its background
// filled when the DC is opaque, its mnemonic underlined unless DT_HIDEPREFIX.
void PaintLines(Dc* dc, FontInstance* f, const std::vector<Line>& lines,
                const std::vector<int>& widths, const RECT& rect, int top, int lineH, UINT format) {
  Canvas c;
  if (!MakeCanvas(dc, &c)) return;
  // Laid out with the 96-DPI font f, each line is drawn with df at its scaled place.
  FontInstance* df = DrawingFont(dc, c);
  if (!df) return;
  int width = Canvas::Clamp(static_cast<long long>(rect.right) - rect.left);
  RECT clip = (format & DT_NOCLIP) ? kNoClip : c.ToBuffer(rect);
  uint32_t fg = ToPixel(dc->s.textColor & 0xFFFFFFu);
  int thick = std::max(1, c.dpi / plat::base::kUnscaled);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    int x = Canvas::Clamp(rect.left);
    if (format & DT_CENTER) x = Canvas::Clamp(static_cast<long long>(x) + (width - widths[i]) / 2);
    else if (format & DT_RIGHT) x = Canvas::Clamp(static_cast<long long>(rect.right) - widths[i]);
    int bx = Canvas::Clamp(c.X(x));
    int by = Canvas::Clamp(c.Y(static_cast<long long>(top) + static_cast<long long>(i) * lineH));
    // Each glyph where the 96-DPI layout puts it (see ExtTextOutW).
    std::vector<INT> advances;
    if (c.Scaled()) advances = DeviceAdvances(c, f, x, l.text.data(), l.text.size(), nullptr);
    const INT* dx = c.Scaled() ? advances.data() : nullptr;
    int dw = Canvas::Clamp(c.X(static_cast<long long>(x) + widths[i])) - bx;
    if (!(format & DT_PREFIXONLY)) {
      if (dc->s.bkMode == OPAQUE && widths[i] > 0) {
        RECT cell{bx, by, bx + dw, by + df->height};
        if (plat::base::Intersect(&cell, cell, clip)) FillColor(c, cell, dc->s.bkColor);
      }
      DrawGlyphs(c, df, fg, bx, by, l.text.data(), l.text.size(), dx, clip);
      Decorations(c, df, dc->s.textColor, bx, by, dw, clip);
    }
    if (!(format & DT_HIDEPREFIX)) {
      for (int m : l.marks) {
        if (m >= static_cast<int>(l.text.size())) continue;
        long long lx = static_cast<long long>(x) + Extent(f, l.text.data(), static_cast<size_t>(m));
        int mx = Canvas::Clamp(c.X(lx));
        int mw = Canvas::Clamp(c.X(lx + Advance(f, l.text[static_cast<size_t>(m)]))) - mx;
        RECT u{mx, by + df->ascent + thick, mx + mw, by + df->ascent + 2 * thick};
        if (plat::base::Intersect(&u, u, clip)) FillColor(c, u, dc->s.textColor);
      }
    }
  }
}

}  // namespace

int WINAPI DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) {
  Dc* dc = FindDc(h);
  if (!dc || !rect || !text) return 0;
  FontInstance* f = DcFont(dc);
  if (!f) return 0;
  size_t n = count < 0 ? std::wcslen(text) : static_cast<size_t>(count);
  std::vector<Line> lines = ReadLines(f, text, n, format);
  FitLines(f, &lines, Canvas::Clamp(static_cast<long long>(rect->right) - rect->left), format);

  int lineH = f->height + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
  int textH = lineH * static_cast<int>(lines.size());
  int maxW = 0;
  std::vector<int> widths;
  for (const Line& l : lines) {
    widths.push_back(Extent(f, l.text.data(), l.text.size()));
    // A wrapped line is measured with the blanks it broke after, as Wine measures it (a message
    // box's text stands that wide), but drawn without them.
    maxW = std::max(maxW, widths.back() + l.trailing);
  }
  int top = TopOfText(*rect, lineH, format);
  if (format & DT_CALCRECT) {
    rect->right = Canvas::Clamp(static_cast<long long>(rect->left) + maxW);
    rect->bottom = Canvas::Clamp(static_cast<long long>(rect->top) + textH);
    return textH;
  }
  PaintLines(dc, f, lines, widths, *rect, top, lineH, format);
  return Canvas::Clamp(static_cast<long long>(top) - rect->top + textH);
}
