// The crop's decode put off into the save. A file's region drawn onto a bitmap is not decoded at
// the drawing: the bitmap shares the source's file and notes where the region lands. Whatever
// next looks at or changes the bitmap's pixels decodes it first (Settle); a save instead decodes
// it on a second thread while the encoder takes the rows already there, band by band, so a crop
// costs about the longer of its decode and its encode rather than their sum. Both ways decode the
// same rows with the same decoder, so the file written is the same to the byte.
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

}  // namespace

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

Gdiplus::Status SaveJpeg(Pixels& px, float dpiX, float dpiY, int quality, FILE* f,
                         Gdiplus::Status* rows) {
  *rows = Gdiplus::Ok;
  if (!px.pending) {
    Settle(px);
    return EncodeJpeg(px, dpiX, dpiY, quality, f);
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
    s = EncodeJpeg(px, dpiX, dpiY, quality, f, Decoding::WaitForRows, &d);
    decoder.join();
  } else {
    RunOn(&d);
    s = EncodeJpeg(px, dpiX, dpiY, quality, f);
  }
  *rows = d.status;  // joined or decoded here: no lock needed
  return s;
}

namespace testing {
void SetPipelineMinPixels(int64_t pixels) { pipelineMinPixels = pixels; }
void ResetPipelineMinPixels() { pipelineMinPixels = kPipelineMinPixels; }
}  // namespace testing

}  // namespace plat::gdiplus
