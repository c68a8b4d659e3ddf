// StretchBlt. HALFTONE shrinks by exact area averaging (every destination pixel is the mean of
// the source area it covers, fractional pixels weighted by their share), computed as an integer
// box filter with source rows accumulated into a row of sums. Enlarging repeats pixels: the
// destination pixel d of an axis with n destination and m source pixels shows source pixel
// floor((d + 0.5) * m / n), so the zoom view shows crisp image pixels (on a GDI-scaled DC an
// enlargement by close to a whole factor makes equal blocks, see Repeated). Equal sizes copy.
// A GDI-scaled DC's rectangles are taken onto device pixels first: the stretch and the scale are
// one resample from the source.
// COLORONCOLOR shrinks by the same pixel choice; BLACKONWHITE and WHITEONBLACK combine the
// pixels they drop by AND and OR, as the platform documents.
// A source rectangle that reaches outside the source bitmap is clipped to it, as on the platform:
// a destination pixel whose centre maps outside the bitmap is left untouched, and one at the
// border averages only the part of its area that lies inside.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/src/internal.h"

namespace plat::gdi {
namespace {

// The source pixels one destination index reads, with their weights.
struct Taps {
  bool drawn = true;  // false: its centre lies outside the bitmap, the pixel stays as it is
  int first = 0;      // source index of the first tap
  int count = 0;
  uint64_t sum = 1;  // the weights' sum (the axis total unless the bitmap's edge cuts it)
  std::vector<uint32_t> weights;  // empty: a single tap of weight 1
};

struct Axis {
  long long total = 1;  // sum of the weights of every destination index
  uint32_t full = 1;    // the weight of a source pixel that lies wholly inside
  std::vector<Taps> taps;
};

long long Nearest(long long d, long long n, long long m) { return ((2 * d + 1) * m) / (2 * n); }

// The source index that destination index d of an enlarging (or equal) axis repeats. On a
// GDI-scaled DC an enlargement by close to a whole factor k (the zoom view's 2x at 150 % is 87
// pixels onto 262) gives every source pixel a block of exactly k, the last block the few left
// over, so the picture is of equal square blocks; everything else takes the nearest pixel.
long long Repeated(long long d, long long n, long long m, bool wholeBlocks) {
  if (n == m) return d;
  if (wholeBlocks && n > m) {
    long long k = n / m;
    if (k >= 2 && n - k * m <= k) return std::min(d / k, m - 1);
  }
  return Nearest(d, n, m);
}

// Destination indices [d0, d1) (within [0, n)) of an axis of n destination and m source pixels.
// Only source indices in [validLo, validHi), the ones inside the bitmap, become taps, so an absurd
// source rectangle costs no more than the bitmap.
Axis MakeAxis(long long n, long long m, long long d0, long long d1, bool average, long long validLo,
              long long validHi, bool wholeBlocks) {
  Axis a;
  a.taps.resize(static_cast<size_t>(d1 - d0));
  if (!average || n >= m) {
    for (long long d = d0; d < d1; ++d) {
      Taps& t = a.taps[static_cast<size_t>(d - d0)];
      long long s = Repeated(d, n, m, wholeBlocks);
      t.drawn = s >= validLo && s < validHi;
      t.first = static_cast<int>(std::max(validLo, std::min(s, validHi)));
      t.count = t.drawn ? 1 : 0;
    }
    return a;
  }
  // Destination pixel d covers [d * m, (d + 1) * m) in units where a source pixel spans n.
  a.total = m;
  a.full = static_cast<uint32_t>(n);
  for (long long d = d0; d < d1; ++d) {
    Taps& t = a.taps[static_cast<size_t>(d - d0)];
    long long centre = Nearest(d, n, m);
    t.drawn = centre >= validLo && centre < validHi;
    if (!t.drawn) {
      t.count = 0;
      continue;
    }
    long long lo = d * m, hi = (d + 1) * m;
    long long s0 = std::max(lo / n, validLo), s1 = std::min((hi + n - 1) / n, validHi);
    t.first = static_cast<int>(s0);
    t.count = static_cast<int>(s1 - s0);
    t.sum = 0;
    for (long long s = s0; s < s1; ++s) {
      long long w = std::min(hi, (s + 1) * n) - std::max(lo, s * n);
      t.weights.push_back(static_cast<uint32_t>(w));
      t.sum += static_cast<uint64_t>(w);
    }
  }
  return a;
}

// The source bitmap as the stretch reads it; callers only ask for pixels inside it.
struct Source {
  const Canvas* c;
  long long x0, y0;  // buffer position of source index 0
  const uint32_t* Row(long long sy) const {
    long long y = y0 + sy;
    if (y < 0 || y >= c->t.height) return nullptr;
    return c->t.Pixel(0, static_cast<int>(y));
  }
};

// The hot loops of a shrink: kept apart so that they vectorise.
void AddRow(const uint32_t* __restrict p, uint32_t* __restrict rb, uint32_t* __restrict g,
            size_t n) {
  for (size_t x = 0; x < n; ++x) {
    uint32_t v = p[x];
    rb[x] += v & 0xFF00FFu;
    g[x] += v & 0xFF00u;
  }
}

void AddRows2(const uint32_t* __restrict p, const uint32_t* __restrict q, uint32_t* __restrict rb,
              uint32_t* __restrict g, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    uint32_t v = p[x], w = q[x];
    rb[x] += (v & 0xFF00FFu) + (w & 0xFF00FFu);
    g[x] += (v & 0xFF00u) + (w & 0xFF00u);
  }
}

void AddWeightedRow(const uint32_t* __restrict p, uint64_t* __restrict b, uint64_t* __restrict g,
                    uint64_t* __restrict r, uint32_t w, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    uint32_t v = p[x];
    b[x] += static_cast<uint64_t>(v & 0xFFu) * w;
    g[x] += static_cast<uint64_t>((v >> 8) & 0xFFu) * w;
    r[x] += static_cast<uint64_t>((v >> 16) & 0xFFu) * w;
  }
}

// The source columns [first, first + n) that the drawn destination columns read.
struct ColumnSpan {
  int first = 0;
  size_t n = 0;
};

ColumnSpan SourceColumns(const Axis& ax) {
  int sxFirst = INT32_MAX, sxLast = INT32_MIN;
  for (const Taps& t : ax.taps) {
    if (t.count == 0) continue;
    sxFirst = std::min(sxFirst, t.first);
    sxLast = std::max(sxLast, t.first + t.count);
  }
  if (sxLast < sxFirst) return {};  // every column lies outside the bitmap
  return {sxFirst, static_cast<size_t>(sxLast - sxFirst)};
}

// The column sums of one destination row's source rows. Whole rows add into 16-bit lanes of
// 32-bit words (red and blue in one, green in the other), flushed into the 64-bit sums before
// they can overflow; rows of a partial weight add into the 64-bit sums.
struct RowSums {
  explicit RowSums(size_t n) : b(n), g(n), r(n), rb(n), gg(n) {}
  std::vector<uint64_t> b, g, r;
  std::vector<uint32_t> rb, gg;
  bool wide = false;   // b, g, r hold sums
  int packedRows = 0;  // whole rows in rb and gg
};

// The packed lanes into the 64-bit sums, each whole row weighing `full` (32 bits, so that each
// product is one 32 x 32-bit multiply).
void Flush(RowSums& s, uint32_t full) {
  for (size_t k = 0; k < s.rb.size(); ++k) {
    s.b[k] += static_cast<uint64_t>(s.rb[k] & 0xFFFFu) * full;
    s.r[k] += static_cast<uint64_t>(s.rb[k] >> 16) * full;
    s.g[k] += static_cast<uint64_t>(s.gg[k] >> 8) * full;
  }
  std::fill(s.rb.begin(), s.rb.end(), 0);
  std::fill(s.gg.begin(), s.gg.end(), 0);
  s.packedRows = 0;
  s.wide = true;
}

// The sums of one destination row's source rows (ty, of an axis whose whole pixels weigh `full`).
// The packed lanes come empty from the row before; wide sums it left are cleared here, only then.
void Accumulate(const Source& src, const Taps& ty, uint32_t full, const ColumnSpan& cols,
                RowSums& s) {
  if (s.wide) {
    std::fill(s.b.begin(), s.b.end(), 0);
    std::fill(s.g.begin(), s.g.end(), 0);
    std::fill(s.r.begin(), s.r.end(), 0);
    s.wide = false;
  }
  s.packedRows = 0;
  const long long x0 = src.x0 + cols.first;
  for (int k = 0; k < ty.count; ++k) {
    const uint32_t* row = src.Row(ty.first + k);
    if (!row) continue;
    const uint32_t* p = row + x0;
    uint32_t w = ty.weights.empty() ? 1u : ty.weights[static_cast<size_t>(k)];
    if (w == full) {
      const uint32_t* next =
          k + 1 < ty.count && s.packedRows < 255 ? src.Row(ty.first + k + 1) : nullptr;
      uint32_t wNext =
          k + 1 < ty.count && !ty.weights.empty() ? ty.weights[static_cast<size_t>(k) + 1] : 1u;
      if (next && wNext == full) {
        // Two whole rows in one pass over the sums.
        AddRows2(p, next + x0, s.rb.data(), s.gg.data(), cols.n);
        ++k;
        ++s.packedRows;
      } else {
        AddRow(p, s.rb.data(), s.gg.data(), cols.n);
      }
      if (++s.packedRows >= 256) Flush(s, full);
    } else {
      AddWeightedRow(p, s.b.data(), s.g.data(), s.r.data(), w, cols.n);
      s.wide = true;
    }
  }
}

// What the sums of a pixel whose area lies wholly inside the bitmap are divided by. Sums reach
// 255 times both axes' totals, which only absurd source sizes push past 64 bits.
struct Divisor {
  Divisor(const Axis& ax, const Axis& ay)
      : whole(static_cast<unsigned __int128>(ax.total) * static_cast<uint64_t>(ay.total)),
        half(whole / 2),
        narrow(whole <= (~uint64_t{0}) / 256) {}
  unsigned __int128 whole, half;
  bool narrow;  // a pixel's sums fit in 64 bits
};

// One destination row from column sums, however they are held (sumB, sumG and sumR read column k
// of the span), in Acc. A pixel at the bitmap's edge divides by the weights that lie inside it.
template <typename Acc, typename SumB, typename SumG, typename SumR>
void EmitIn(const Axis& ax, const Divisor& d, bool wholeRow, uint64_t rowSum, int sxFirst,
            uint32_t* out, SumB sumB, SumG sumG, SumR sumR) {
  for (size_t j = 0; j < ax.taps.size(); ++j) {
    const Taps& tx = ax.taps[j];
    if (!tx.drawn) continue;
    Acc div = static_cast<Acc>(d.whole), hf = static_cast<Acc>(d.half);
    if (!wholeRow || tx.sum != static_cast<uint64_t>(ax.total)) {
      div = static_cast<Acc>(tx.sum) * static_cast<Acc>(rowSum);
      hf = div / 2;
    }
    Acc sb = 0, sg = 0, sr = 0;
    size_t base = static_cast<size_t>(tx.first - sxFirst);
    for (int k = 0; k < tx.count; ++k) {
      Acc w = tx.weights.empty() ? 1u : tx.weights[static_cast<size_t>(k)];
      sb += static_cast<Acc>(sumB(base + k)) * w;
      sg += static_cast<Acc>(sumG(base + k)) * w;
      sr += static_cast<Acc>(sumR(base + k)) * w;
    }
    out[j] =
        static_cast<uint32_t>(((sr + hf) / div) << 16 | ((sg + hf) / div) << 8 | ((sb + hf) / div));
  }
}

template <typename SumB, typename SumG, typename SumR>
void EmitFrom(const Axis& ax, const Divisor& d, bool wholeRow, uint64_t rowSum, int sxFirst,
              uint32_t* out, SumB sumB, SumG sumG, SumR sumR) {
  if (d.narrow) EmitIn<uint64_t>(ax, d, wholeRow, rowSum, sxFirst, out, sumB, sumG, sumR);
  else EmitIn<unsigned __int128>(ax, d, wholeRow, rowSum, sxFirst, out, sumB, sumG, sumR);
}

// One destination row (ty, of axis ay) from its sums, which it leaves with nothing packed.
void Emit(const Axis& ax, const Axis& ay, const Taps& ty, const Divisor& d, int sxFirst, RowSums& s,
          uint32_t* out) {
  const bool wholeRow = ty.sum == static_cast<uint64_t>(ay.total);
  if (s.wide) {
    if (s.packedRows) Flush(s, ay.full);
    const uint64_t *b = s.b.data(), *g = s.g.data(), *r = s.r.data();
    EmitFrom(
        ax, d, wholeRow, ty.sum, sxFirst, out, [b](size_t k) { return b[k]; },
        [g](size_t k) { return g[k]; }, [r](size_t k) { return r[k]; });
  } else {
    // The usual case: only whole rows, still in the packed lanes.
    const uint32_t *rb = s.rb.data(), *gg = s.gg.data();
    const uint32_t full = ay.full;
    EmitFrom(
        ax, d, wholeRow, ty.sum, sxFirst, out,
        [rb, full](size_t k) { return static_cast<uint64_t>(rb[k] & 0xFFFFu) * full; },
        [gg, full](size_t k) { return static_cast<uint64_t>(gg[k] >> 8) * full; },
        [rb, full](size_t k) { return static_cast<uint64_t>(rb[k] >> 16) * full; });
    std::fill(s.rb.begin(), s.rb.end(), 0);
    std::fill(s.gg.begin(), s.gg.end(), 0);
  }
}

// Area averaging for any mix of shrinking and enlarging axes: for each destination row, its source
// rows into column sums, then its pixels from them.
void Average(const Source& src, const Axis& ax, const Axis& ay, const Canvas& dst, int dx0,
             int dy0) {
  const ColumnSpan cols = SourceColumns(ax);
  if (cols.n == 0) return;  // every column lies outside the bitmap: nothing is drawn
  RowSums sums(cols.n);
  const Divisor divisor(ax, ay);
  for (size_t i = 0; i < ay.taps.size(); ++i) {
    const Taps& ty = ay.taps[i];
    if (!ty.drawn) continue;
    Accumulate(src, ty, ay.full, cols, sums);
    Emit(ax, ay, ty, divisor, cols.first, sums, dst.t.Pixel(dx0, dy0 + static_cast<int>(i)));
  }
}

// Pixel choice (and AND/OR of the dropped pixels) for the other modes and for enlarging.
void Pick(const Source& src, long long n, long long m, long long h, long long hs, int x0, int x1,
          int y0, int y1, long long dxBuf, long long dyBuf, const Canvas& dst, int mode,
          bool wholeBlocks) {
  bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
  // Source indices [lo, hi) that destination index d takes, limited to those inside the bitmap
  // ([vlo, vhi)); not drawn when the centre of d maps outside it.
  struct Range {
    long long lo, hi;
    bool drawn;
  };
  auto range = [&](long long d, long long dn, long long sm, long long vlo, long long vhi) {
    long long centre = dn >= sm ? Repeated(d, dn, sm, wholeBlocks) : Nearest(d, dn, sm);
    long long lo = centre, hi = centre + 1;
    if (combine && dn < sm) {
      lo = d * sm / dn;
      hi = (d + 1) * sm / dn;
    }
    Range r{std::max(lo, vlo), std::min(hi, vhi), centre >= vlo && centre < vhi};
    if (r.hi <= r.lo) r.drawn = false;
    return r;
  };
  long long vx0 = -src.x0, vx1 = src.c->t.width - src.x0;
  long long vy0 = -src.y0, vy1 = src.c->t.height - src.y0;
  std::vector<Range> cols(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    cols[static_cast<size_t>(x - x0)] = range(x - dxBuf, n, m, vx0, vx1);
  for (int y = y0; y < y1; ++y) {
    Range ry = range(y - dyBuf, h, hs, vy0, vy1);
    if (!ry.drawn) continue;
    uint32_t* out = dst.t.Pixel(0, y);
    for (int x = x0; x < x1; ++x) {
      const Range& rx = cols[static_cast<size_t>(x - x0)];
      if (!rx.drawn) continue;
      uint32_t v;
      if (!combine) {
        v = src.Row(ry.lo)[src.x0 + rx.lo] & 0xFFFFFFu;
      } else if (mode == BLACKONWHITE) {
        v = 0xFFFFFFu;
        for (long long sy = ry.lo; sy < ry.hi && v; ++sy) {
          const uint32_t* row = src.Row(sy) + src.x0;
          for (long long s = rx.lo; s < rx.hi; ++s) v &= row[s];
        }
      } else {
        v = 0;
        for (long long sy = ry.lo; sy < ry.hi && v != 0xFFFFFFu; ++sy) {
          const uint32_t* row = src.Row(sy) + src.x0;
          for (long long s = rx.lo; s < rx.hi; ++s) v |= row[s] & 0xFFFFFFu;
        }
      }
      out[x] = v & 0xFFFFFFu;
    }
  }
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

// Where the source rectangle reaches outside the source bitmap, the destination is left as it was
// there (a source wholly outside draws nothing and succeeds). The destination is clipped to the
// DC's clip; mirroring (negative sizes) is not supported and
// returns FALSE. Only SRCCOPY copies source pixels; operations that ignore the source act as
// PatBlt on the destination rectangle.
BOOL WINAPI StretchBlt(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  unsigned t = (rop >> 16) & 0xFFu;
  bool usesSource = ((t >> 2) & 0x33u) != (t & 0x33u);
  if (wDst < 0 || hDst < 0 || wSrc < 0 || hSrc < 0) return FALSE;
  if (!usesSource) return PatBlt(dst, xDst, yDst, wDst, hDst, rop);
  if (rop != SRCCOPY) return FALSE;
  Dc* d = FindDc(dst);
  Dc* s = FindDc(src);
  if (!d || !s) return FALSE;
  Canvas dc, sc;
  if (!MakeCanvas(d, &dc) || !MakeCanvas(s, &sc)) return TRUE;
  if (wDst == 0 || hDst == 0 || wSrc == 0 || hSrc == 0) return TRUE;
  // On a GDI-scaled DC both rectangles are taken onto the device pixels first, so the stretch and
  // the scale are one resample from the source (a 2x enlargement at 150 % is 3 x 3 blocks).
  long long dxBuf = dc.X(xDst), dyBuf = dc.Y(yDst);
  long long dw = dc.X(static_cast<long long>(xDst) + wDst) - dxBuf;
  long long dh = dc.Y(static_cast<long long>(yDst) + hDst) - dyBuf;
  long long sxBuf = sc.X(xSrc), syBuf = sc.Y(ySrc);
  long long sw = sc.X(static_cast<long long>(xSrc) + wSrc) - sxBuf;
  long long sh = sc.Y(static_cast<long long>(ySrc) + hSrc) - syBuf;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return TRUE;
  int x0 = static_cast<int>(std::max<long long>(dxBuf, dc.clip.left));
  int y0 = static_cast<int>(std::max<long long>(dyBuf, dc.clip.top));
  int x1 = static_cast<int>(std::min<long long>(dxBuf + dw, dc.clip.right));
  int y1 = static_cast<int>(std::min<long long>(dyBuf + dh, dc.clip.bottom));
  if (x1 <= x0 || y1 <= y0) return TRUE;

  // Reading and writing the same pixels: stretch from a copy of the source.
  std::vector<uint32_t> copy;
  Canvas sourceCanvas = sc;
  if (sc.t.row0 == dc.t.row0) {
    copy.resize(static_cast<size_t>(sc.t.width) * static_cast<size_t>(sc.t.height));
    for (int y = 0; y < sc.t.height; ++y)
      std::memcpy(&copy[static_cast<size_t>(y) * sc.t.width], sc.t.Pixel(0, y),
                  static_cast<size_t>(sc.t.width) * 4);
    sourceCanvas.t.row0 = copy.data();
    sourceCanvas.t.rowStep = sc.t.width;
  }
  Source from{&sourceCanvas, sxBuf, syBuf};
  int mode = d->s.stretchMode;
  bool shrinks = dw < sw || dh < sh;
  bool wholeBlocks = dc.Scaled() || sc.Scaled();
  if (mode == HALFTONE && shrinks) {
    Axis ax = MakeAxis(dw, sw, x0 - dxBuf, x1 - dxBuf, true, std::max(0LL, -from.x0),
                       std::min<long long>(sw, sourceCanvas.t.width - from.x0), wholeBlocks);
    Axis ay = MakeAxis(dh, sh, y0 - dyBuf, y1 - dyBuf, true, std::max(0LL, -from.y0),
                       std::min<long long>(sh, sourceCanvas.t.height - from.y0), wholeBlocks);
    Average(from, ax, ay, dc, x0, y0);
  } else {
    Pick(from, dw, sw, dh, sh, x0, x1, y0, y1, dxBuf, dyBuf, dc,
         mode == HALFTONE ? COLORONCOLOR : mode, wholeBlocks);
  }
  return TRUE;
}
