// The crop's decode put off into the save, decided here alone. A file's region drawn onto a bitmap
// is not decoded at the drawing (DrawRegion): the bitmap shares the source's file and notes where
// the region lands. Whatever next looks at or changes the bitmap's pixels decodes it first
// (BeforeDrawing, Settle). A save that comes first never writes the bitmap's store at all: the
// region's rows go from the decoder through a few strips of memory into the encoder, which takes
// them as they land, so a crop costs about the longer of its decode and its encode rather than
// their sum, and holds a few strips rather than the whole picture (the region stays put off, for
// whoever looks later). A baseline JPEG's strips are decoded by three threads, each entropy
// decoding past the strips of the others, so the decode's slower half, the inverse transform and
// colour conversion, is shared. Every way decodes the same rows with the same decoder, so the file
// written is the same to the byte.
//
// A store kept from an earlier bitmap (stale) is zeroed only where the region does not land, and
// where its decode did not come.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "platform/gdiplus/src/internal.h"
#include "platform/gdiplus/testing.h"

namespace plat::gdiplus {

namespace {

// Below this many pixels a second thread costs more than it saves (lowered by tests and fuzzing).
constexpr int64_t kPipelineMinPixels = int64_t(1) << 16;
int64_t pipelineMinPixels = kPipelineMinPixels;

// Threads that decode a baseline JPEG's region by strips, beside the encoder, from this many
// pixels on, and the strips' height: each strip's decode starts with a row group above it, which
// a taller strip spreads thinner. For a 12-megapixel crop three threads took 0.90 of two's time,
// four 0.97 of three's for a core more; a batch of 1-megapixel files split took 0.87 of its time
// unsplit.
constexpr int kRegionDecoders = 3;
constexpr int64_t kSplitMinPixels = int64_t(1) << 18;
constexpr int kSplitStripRows = 256;
constexpr int64_t kSplitStripBytes = int64_t(8) << 20;
int regionDecoders = kRegionDecoders;
int64_t splitMinPixels = kSplitMinPixels;
int splitStripRows = kSplitStripRows;
// A single decoder's strips: about this many bytes, from one row group up.
constexpr int64_t kStripBytes = int64_t(2) << 20;
int stripRows = 0;  // 0: by kStripBytes (tests set a height)

// Rows the waiting encoder lets the decoder get ahead by before it is woken.
constexpr int64_t kWakeRows = 64;

Dest JobDest(const Pixels& px, const PendingRows& job) {
  Dest d = StoreDest(px, job.intoOpaque);
  d.blank = job.blank;
  return d;
}

// The region's rows landing in the store, and how far they have come.
class Decoding : public DrawRows {
 public:
  Decoding(Pixels* px, const PendingRows* job)
      : DrawRows(JobDest(*px, *job), job->ox, job->oy, job->opaque, Mode::Compose),
        px_(px),
        job_(job) {
    x0 = job->x0, x1 = job->x1, y0 = job->y0, y1 = job->y1;
    top = job->y0 + job->oy;
    bottom = job->y1 + job->oy;
    ready = top;
  }
  void Row(int y, const uint32_t* p) override {
    DrawRows::Row(y, p);
    Publish(y + oy_ + 1);
  }
  void Finished(int y) override { Publish(y + oy_); }

  // The decode, also as the second thread's body: nothing may leave it, and done is set whatever
  // happens, or the encoder would wait for ever.
  void Run() {
    Gdiplus::Status s = DecodeRows(job_->format, *job_->file, *this);
    // Rows the decode did not reach still hold a stale store's old pixels.
    if (job_->stale) ZeroPixels(*px_, job_->x0 + ox_, job_->x1 + ox_, ready.load(), bottom);
    std::lock_guard<std::mutex> lock(m);
    status = s;
    done = true;
    changed.notify_one();
  }

  // Rows outside the region are there from the start; the encoder waits only for region rows.
  // Once it has caught up, it waits for a few bands more than it needs, so that the decoder,
  // the slower of the two, wakes it a few times a file rather than at every band.
  static void WaitForRows(void* ctx, int n) {
    auto* d = static_cast<Decoding*>(ctx);
    int64_t need = std::min<int64_t>(n, d->bottom);
    if (need <= d->top || d->ready.load() >= need) return;
    std::unique_lock<std::mutex> lock(d->m);
    d->wanted.store(std::min<int64_t>(need + kWakeRows, d->bottom));
    d->changed.wait(lock, [&] { return d->done || d->ready.load() >= d->wanted.load(); });
    d->wanted.store(0);
  }

  int64_t top, bottom;  // the store rows the region covers
  // Every store row above ready is there. The decoder wakes the encoder only once the rows it
  // waits for (wanted) are there, or the decode is done; done and status are guarded by m.
  std::atomic<int64_t> ready{0};
  std::atomic<int64_t> wanted{0};
  std::mutex m;
  std::condition_variable changed;
  bool done = false;
  Gdiplus::Status status = Gdiplus::Ok;

 private:
  void Publish(int64_t rows) {
    ready.store(rows);
    int64_t w = wanted.load();
    if (w > 0 && rows >= w) {
      std::lock_guard<std::mutex> lock(m);
      changed.notify_one();
    }
  }
  Pixels* px_;
  const PendingRows* job_;
};

// A stale store: all but the region zeroed before its rows come.
void ZeroAround(Pixels& px, const PendingRows& job) {
  if (!job.stale) return;
  int64_t left = job.x0 + job.ox, right = job.x1 + job.ox;
  int64_t top = job.y0 + job.oy, bottom = job.y1 + job.oy;
  ZeroPixels(px, 0, px.width, 0, top);
  ZeroPixels(px, 0, px.width, bottom, px.height);
  ZeroPixels(px, 0, left, top, bottom);
  ZeroPixels(px, right, px.width, top, bottom);
}

void RunOn(Decoding* d) {
  try {
    d->Run();
  } catch (...) {  // Run catches bad_alloc inside DecodeRows; this is the thread's last guard
    std::lock_guard<std::mutex> lock(d->m);
    d->status = Gdiplus::OutOfMemory;
    d->done = true;
    d->changed.notify_one();
  }
}

// Records a drawing's decode as pending on the store: false when it cannot be put off.
bool DeferRows(Pixels& to, const PendingRows& job) {
  // Only a store of this layer's own: a caller's buffer may be read behind the layer's back. The
  // drawing has settled what was pending on it before.
  if (!to.memory.bits || to.pending) return false;
  auto pending = std::unique_ptr<PendingRows>(new (std::nothrow) PendingRows(job));
  if (!pending) return false;
  pending->blank = to.blank;
  pending->stale = to.stale;
  to.stale = false;  // the decode zeroes what it must
  to.pending = std::move(pending);
  return true;
}

}  // namespace

// What an earlier drawing put off lands first, so drawings keep their order. A drawing that may
// be put off itself finds a stale store as it is: its decode zeroes what it does not cover.
Gdiplus::Status BeforeDrawing(Pixels& to, bool fileRegion) {
  bool deferrable = fileRegion && to.memory.bits;
  if (to.pending || !deferrable) return Settle(to);
  return Gdiplus::Ok;
}

Gdiplus::Status DrawRegion(const Dest& d, const PendingRows& job, Pixels* deferTo) {
  if (deferTo && DeferRows(*deferTo, job)) return Gdiplus::Ok;
  if (deferTo && deferTo->stale) Settle(*deferTo);  // not put off after all
  DrawRows rows(d, job.ox, job.oy, job.opaque, DrawRows::Mode::Compose);
  rows.x0 = job.x0, rows.x1 = job.x1, rows.y0 = job.y0, rows.y1 = job.y1;
  return DecodeRows(job.format, *job.file, rows);
}

Gdiplus::Status Settle(Pixels& px) {
  std::unique_ptr<PendingRows> job = std::move(px.pending);
  if (!job) {
    if (px.stale) ZeroPixels(px, 0, px.width, 0, px.height);
    px.stale = false;
    return Gdiplus::Ok;
  }
  ZeroAround(px, *job);
  Decoding d(&px, job.get());
  RunOn(&d);
  return d.status;
}

namespace {

// The encoder's rows from the store, once the decode (when there is one) has put them there.
class StoreRows final : public EncoderRows {
 public:
  StoreRows(const Pixels& px, Decoding* d) : px_(px), d_(d) {}
  bool Rows(int y, int n, const uint32_t** rows) override {
    if (d_) Decoding::WaitForRows(d_, y + n);
    for (int i = 0; i < n; ++i) rows[i] = px_.Row(y + i);
    return true;
  }

 private:
  const Pixels& px_;
  Decoding* d_;
};

// A region's rows on their way from the decoders to the encoder: strips of the region, `slots`
// of them held at once, each decoded by one decoder and freed once the encoder is past it. Rows
// of the picture outside the region are transparent black, as in a blank store.
class Ring final : public RowSink, public EncoderRows {
 public:
  Ring(const Pixels& px, const PendingRows& job, int strip, int slots, int decoders)
      : width_(px.width), strip_(strip), slots_(slots), decoders_(decoders), opaque_(job.opaque) {
    x0 = job.x0, x1 = job.x1, y0 = job.y0, y1 = job.y1;
    left_ = job.x0 + job.ox, right_ = job.x1 + job.ox;
    top_ = job.y0 + job.oy, bottom_ = job.y1 + job.oy;
    step_ = ptrdiff_t(width_) + kRoom + kRoom;
    strips_ = (int64_t(y1) - y0 + strip - 1) / strip;
    memory_ = base::AllocStripMemory(step_, int64_t(strip) * slots);
    zero_.reset(new (std::nothrow) uint32_t[size_t(width_)]());
    owner_.reset(new (std::nothrow) Slot[size_t(slots)]);
    // Columns of the picture no region row covers are transparent black (kept strips hold the
    // rows of an earlier save).
    if (memory_.bits && (left_ > 0 || right_ < width_)) {
      for (int64_t r = 0; r < int64_t(strip) * slots; ++r) {
        uint32_t* row = memory_.bits + r * step_ + kRoom;
        std::fill(row, row + left_, 0u);
        std::fill(row + right_, row + width_, 0u);
      }
    }
  }
  ~Ring() { base::FreeStripMemory(memory_); }
  bool Made() const { return memory_.bits && zero_ && owner_; }

  uint32_t* Place(int y, int before, int after) override {
    if (before > 0 && (left_ != 0 || before > kRoom)) return nullptr;
    if (after > 0 && (right_ != width_ || after > kRoom)) return nullptr;
    return Take(y) ? At(y) : nullptr;
  }
  uint32_t* PlaceAll(ptrdiff_t*, int, int, int, int) override { return nullptr; }
  void Row(int y, const uint32_t* p) override {
    if (!Take(y)) return;
    uint32_t* o = At(y);
    int n = x1 - x0;
    if (opaque_) {
      if (o != p)
        for (int i = 0; i < n; ++i) o[i] = p[i] | 0xff000000;
    } else {  // source over transparent black
      for (int i = 0; i < n; ++i) o[i] = p[i] >> 24 ? p[i] : 0;
    }
    Slot& s = owner_[size_t(StripOf(y) % slots_)];
    int have = y - (y0 + int(StripOf(y)) * strip_) + 1;
    s.rows.store(have);
    // The encoder is woken only once the rows it waits for are there.
    if (wantStrip_.load() == StripOf(y) && have >= wantRows_.load()) {
      std::lock_guard<std::mutex> lock(m_);
      rowsCame_.notify_one();
    }
  }
  // Streamed only where rows come in order.
  void Spread(int, int, int, const uint32_t*, int) override { Fail(Gdiplus::GenericError); }
  void Finished(int) override {}
  bool Abandoned() const override { return stop_.load(); }

  // A decode has ended, with its status.
  void Done(Gdiplus::Status s) {
    std::lock_guard<std::mutex> lock(m_);
    if (s != Gdiplus::Ok && status_ == Gdiplus::Ok) status_ = s;
    if (s != Gdiplus::Ok) stop_.store(true);
    ++done_;
    rowsCame_.notify_one();
    slotFreed_.notify_all();
  }
  void Fail(Gdiplus::Status s) {
    std::lock_guard<std::mutex> lock(m_);
    if (status_ == Gdiplus::Ok) status_ = s;
    stop_.store(true);
    rowsCame_.notify_one();
    slotFreed_.notify_all();
  }
  // Once every decode has ended.
  Gdiplus::Status Status() const { return status_; }

  bool Rows(int y, int n, const uint32_t** rows) override {
    if (stop_.load()) return false;  // a decode failed: the file will not be kept
    Release(y);
    for (int i = 0; i < n; ++i) {
      int64_t r = int64_t(y) + i;
      if (r < top_ || r >= bottom_) {
        rows[i] = zero_.get();
        continue;
      }
      int sy = int(r - top_) + y0;
      if (!Wait(sy)) return false;
      rows[i] = At(sy) - left_;  // the row from its first column
    }
    return true;
  }

 private:
  static constexpr int kRoom = 64;  // columns either side of a row for a decoder's wider rows
  struct Slot {
    std::atomic<int64_t> strip{-1};  // whose rows it holds
    std::atomic<int> rows{0};        // how many of them are there, from the strip's top
  };

  int64_t StripOf(int y) const { return (int64_t(y) - y0) / strip_; }
  int StripTop(int64_t k) const { return y0 + int(k) * strip_; }
  int StripRows(int64_t k) const { return std::min(y1, StripTop(k) + strip_) - StripTop(k); }
  // Row y's region pixels, at the region's first column.
  uint32_t* At(int y) const {
    int64_t k = StripOf(y);
    ptrdiff_t row = ptrdiff_t(k % slots_) * strip_ + (y - StripTop(k));
    return memory_.bits + row * step_ + kRoom + left_;
  }

  // The slot of row y's strip, for its decoder: waits until the encoder is past the strip that
  // held it before. False once nothing more is wanted.
  bool Take(int y) {
    if (stop_.load()) return false;
    int64_t k = StripOf(y);
    Slot& s = owner_[size_t(k % slots_)];
    if (s.strip.load() == k) return true;
    if (k >= released_.load() + slots_) {
      std::unique_lock<std::mutex> lock(m_);
      slotFreed_.wait(lock, [&] { return stop_.load() || k < released_.load() + slots_; });
      if (stop_.load()) return false;
    }
    s.rows.store(0);
    s.strip.store(k);
    return true;
  }

  // The encoder is at output row y: the strips above it are free.
  void Release(int y) {
    int64_t k = y >= bottom_ ? strips_ : y <= top_ ? 0 : StripOf(int(y - top_) + y0);
    if (k <= released_.load()) return;
    std::lock_guard<std::mutex> lock(m_);
    released_.store(k);
    slotFreed_.notify_all();
  }

  // For the encoder: until region row y is there, or never will be.
  bool Wait(int y) {
    int64_t k = StripOf(y);
    Slot& s = owner_[size_t(k % slots_)];
    int need = y - StripTop(k) + 1;
    auto there = [&] { return s.strip.load() == k && s.rows.load() >= need; };
    if (there()) return true;
    std::unique_lock<std::mutex> lock(m_);
    // Woken a few row groups on, or at the strip's end, rather than at every row.
    wantRows_.store(std::min(StripRows(k), need + int(kWakeRows)));
    wantStrip_.store(k);
    rowsCame_.wait(lock, [&] { return there() || stop_.load() || done_ == decoders_; });
    wantStrip_.store(-1);
    if (there()) return true;
    if (status_ == Gdiplus::Ok) status_ = Gdiplus::GenericError;  // a row no decode gave
    stop_.store(true);
    slotFreed_.notify_all();
    return false;
  }

  int width_, strip_, slots_, decoders_;
  bool opaque_;
  int64_t left_, right_, top_, bottom_, strips_;
  ptrdiff_t step_;
  base::PixelMemory memory_;
  std::unique_ptr<uint32_t[]> zero_;
  std::unique_ptr<Slot[]> owner_;
  std::atomic<int64_t> released_{0};  // strips the encoder is past
  std::atomic<int64_t> wantStrip_{-1};
  std::atomic<int> wantRows_{0};
  std::atomic<bool> stop_{false};
  std::mutex m_;  // guards done_ and status_, and the waits
  std::condition_variable rowsCame_, slotFreed_;
  int done_ = 0;
  Gdiplus::Status status_ = Gdiplus::Ok;
};

struct Decoder {
  Ring* ring;
  const PendingRows* job;
  Strips strips;
  bool split;
};

// A decode into the ring, also as a thread's body: nothing may leave it, and Done is called
// whatever happens, or the encoder would wait for ever.
void DecodeInto(Decoder d) {
  Gdiplus::Status s;
  try {
    s = d.split ? JpegStrips(*d.job->file, *d.ring, d.strips)
                : DecodeRows(d.job->format, *d.job->file, *d.ring);
  } catch (...) {
    s = Gdiplus::OutOfMemory;
  }
  d.ring->Done(s);
}

// The save of a region nobody has looked at, through a ring; false when the ring cannot be had
// (no memory for it, no thread), and the store must take the rows instead.
bool Stream(Pixels& px, const PendingRows& job, float dpiX, float dpiY, int quality, FILE* f,
            Gdiplus::Status* encoded, Gdiplus::Status* rows) {
  int64_t w = job.x1 - job.x0, h = job.y1 - job.y0;
  unsigned cores = std::thread::hardware_concurrency();
  bool threaded = w * h >= pipelineMinPixels && cores >= 2;
  int decoders = 0, strip = int(h), slots = 1;
  // Each decoder beside the encoder needs a core of its own.
  int cut = std::min<int>(regionDecoders, int(cores) - 1);
  bool split = threaded && job.format == Format::Jpeg && job.splittable && cut >= 2 &&
               w * h >= splitMinPixels;
  if (split) {
    decoders = cut;
    // A very wide region's strips are lower, so the ring stays a few megabytes a strip.
    int64_t fit = kSplitStripBytes / (int64_t(px.width) * 4) / 16 * 16;
    strip = int(std::min<int64_t>(splitStripRows, std::max<int64_t>(32, fit)));
    slots = 2 * decoders;
  } else if (threaded) {
    decoders = 1;
    strip = stripRows > 0 ? stripRows
                          : int(std::max<int64_t>(16, kStripBytes / (int64_t(px.width) * 4)));
    slots = 3;
  }
  strip = int(std::max<int64_t>(1, std::min<int64_t>(strip, h)));
  // The encoder's row group of 16 and a decoder's may each reach over several strips, which each
  // holds at once: the ring has room for both however they overlap.
  int spans = 1 + (15 + strip - 1) / strip;
  if (decoders > 0) slots = std::max(slots, 2 * spans - 1);
  // Never more than the region: with a slot for every strip no decoder waits.
  slots = int(std::min<int64_t>(slots, (h + strip - 1) / strip));
  Ring ring(px, job, strip, slots, std::max(decoders, 1));
  if (!ring.Made()) return false;
  if (decoders == 0) {  // small: decoded whole into the ring, then encoded
    DecodeInto(Decoder{&ring, &job, Strips{}, false});
    *encoded = EncodeJpeg(px.width, px.height, dpiX, dpiY, quality, f, ring);
  } else {
    std::vector<std::thread> threads;
    try {
      for (int i = 0; i < decoders; ++i)
        threads.emplace_back(DecodeInto, Decoder{&ring, &job, Strips{strip, i, decoders}, split});
    } catch (const std::exception&) {  // no thread to be had: none of the ring's rows counts
      ring.Fail(Gdiplus::OutOfMemory);
      for (std::thread& t : threads) t.join();
      return false;
    }
    *encoded = EncodeJpeg(px.width, px.height, dpiX, dpiY, quality, f, ring);
    if (*encoded != Gdiplus::Ok) ring.Fail(*encoded);  // the decoders stop early
    for (std::thread& t : threads) t.join();
  }
  // The encoder stops only when rows cannot come: the decode's failure is what tells.
  *rows = ring.Status();
  if (*encoded == Gdiplus::Aborted)
    *encoded = *rows != Gdiplus::Ok ? Gdiplus::Ok : Gdiplus::GenericError;
  return true;
}

}  // namespace

Gdiplus::Status SaveJpeg(Pixels& px, float dpiX, float dpiY, int quality, FILE* f,
                         Gdiplus::Status* rows) {
  *rows = Gdiplus::Ok;
  if (!px.pending) {
    Settle(px);
    StoreRows all(px, nullptr);
    return EncodeJpeg(px.width, px.height, dpiX, dpiY, quality, f, all);
  }
  // Nobody has drawn on or looked at the bitmap but this region, which comes in order: the store
  // need not be written, and the region stays put off for a later look.
  const PendingRows& pending = *px.pending;
  if (pending.blank && !pending.intoOpaque && pending.inOrder) {
    Gdiplus::Status s = Gdiplus::Ok;
    if (Stream(px, pending, dpiX, dpiY, quality, f, &s, rows)) return s;
  }
  std::unique_ptr<PendingRows> job = std::move(px.pending);
  ZeroAround(px, *job);
  Decoding d(&px, job.get());
  std::thread decoder;
  bool alongside = int64_t(job->x1 - job->x0) * (job->y1 - job->y0) >= pipelineMinPixels &&
                   std::thread::hardware_concurrency() >= 2;
  if (alongside) {
    try {
      decoder = std::thread(RunOn, &d);
    } catch (const std::exception&) {  // no thread to be had, or no memory for its start
      alongside = false;
    }
  }
  Gdiplus::Status s;
  if (alongside) {
    StoreRows from(px, &d);
    s = EncodeJpeg(px.width, px.height, dpiX, dpiY, quality, f, from);
    decoder.join();
  } else {
    RunOn(&d);
    StoreRows from(px, nullptr);
    s = EncodeJpeg(px.width, px.height, dpiX, dpiY, quality, f, from);
  }
  *rows = d.status;  // joined or decoded here: no lock needed
  return s;
}

namespace testing {
void SetPipelineMinPixels(int64_t pixels) { pipelineMinPixels = pixels; }
void ResetPipelineMinPixels() {
  pipelineMinPixels = kPipelineMinPixels;
  regionDecoders = kRegionDecoders;
  splitStripRows = kSplitStripRows;
  splitMinPixels = kSplitMinPixels;
  stripRows = 0;
}
void SetRegionDecoders(int decoders, int stripRows, int64_t minPixels) {
  regionDecoders = decoders;
  splitStripRows = stripRows;
  splitMinPixels = minPixels;
}
void SetStripRows(int rows) { stripRows = rows; }
}  // namespace testing

}  // namespace plat::gdiplus
