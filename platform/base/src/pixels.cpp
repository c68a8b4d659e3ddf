// Pixel memory under the layer's cap (see pixels.h).
#include "platform/base/layer/pixels.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/layer/idle.h"
#include "platform/base/testing.h"

namespace plat::base {
namespace {

uint64_t cap = kPixelCapBytes;
// From this size pixels get a mapping of their own, its length rounded up to whole units of it.
constexpr uint64_t kMapUnit = uint64_t(2) << 20;
// Mappings up to this size (a photograph of 16 megapixels) are advised huge pages: its pixels
// are read and written whole (decoded, stretched for the preview, encoded), and huge pages spare
// the TLB most of its misses (a 12-megapixel preview loads and stretches 10 % faster). Past it,
// finding and clearing that many fresh huge pages costs the kernel more than they save: a
// 16000 x 16000 preview took three times the system time of small pages, seconds more, and a
// 50-megapixel crop's first store alone a good part of its batch's time.
constexpr size_t kLargestHuge = size_t(64) << 20;

// The mapping kept for reuse, one for stores and one for strips (a second thread's save may free
// memory too).
std::mutex keptLock;
PixelMemory kept, keptStrips;

void Unmap(PixelMemory& m) {
  if (m.bits) munmap(m.bits, m.mapped);
  m = PixelMemory{};
}

}  // namespace

uint64_t PixelCap() { return cap; }

bool FitsPixelCap(uint64_t width, uint64_t height, uint64_t working) {
  if (width == 0 || height == 0) return working <= cap;
  if (width > cap / 4 / height) return false;
  uint64_t bytes = width * height * 4;
  return working <= cap - bytes;
}

namespace {

// From `slot`'s kept mapping when it is about the size asked for.
PixelMemory Alloc(PixelMemory& slot, int64_t width, int64_t height, bool zero) {
  PixelMemory m;
  if (width <= 0 || height <= 0 || !FitsPixelCap(uint64_t(width), uint64_t(height))) return m;
  uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (bytes >= kMapUnit) {
    size_t len = size_t((bytes + kMapUnit - 1) / kMapUnit * kMapUnit);
    {
      std::lock_guard<std::mutex> lock(keptLock);
      // Reused only when little of it would lie idle; otherwise it goes before the new mapping.
      if (slot.bits && slot.mapped >= len && slot.mapped - len <= len / 4) {
        m = slot;
        slot = PixelMemory{};
      } else {
        Unmap(slot);
      }
    }
    if (m.bits) {
      m.zeroed = false;
      if (zero) {
        std::memset(m.bits, 0, size_t(bytes));
        m.zeroed = true;
      }
      return m;
    }
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      if (len <= kLargestHuge) madvise(p, len, MADV_HUGEPAGE);
      m.bits = static_cast<uint32_t*>(p);
      m.mapped = len;
      m.zeroed = true;  // fresh mappings come zeroed
      return m;
    }
  }
  m.bits =
      static_cast<uint32_t*>(zero ? std::calloc(size_t(bytes), 1) : std::malloc(size_t(bytes)));
  m.zeroed = zero && m.bits;
  return m;
}

// Into `slot`, whose mapping before goes.
void Free(PixelMemory& slot, const PixelMemory& m) {
  if (!m.bits) return;
  if (!m.mapped) {
    std::free(m.bits);
    return;
  }
  PixelMemory old;
  {
    std::lock_guard<std::mutex> lock(keptLock);
    old = slot;
    slot = m;
  }
  Unmap(old);
}

}  // namespace

PixelMemory AllocPixelMemory(int64_t width, int64_t height, bool zero) {
  return Alloc(kept, width, height, zero);
}
void FreePixelMemory(const PixelMemory& m) { Free(kept, m); }
PixelMemory AllocStripMemory(int64_t width, int64_t height) {
  return Alloc(keptStrips, width, height, false);
}
void FreeStripMemory(const PixelMemory& m) { Free(keptStrips, m); }

void ReleaseKeptPixelMemory() {
  PixelMemory old, strips;
  {
    std::lock_guard<std::mutex> lock(keptLock);
    old = kept;
    strips = keptStrips;
    kept = keptStrips = PixelMemory{};
  }
  Unmap(old);
  Unmap(strips);
}

namespace {
[[maybe_unused]] const bool releasedWhenIdle = (AddIdleHook(ReleaseKeptPixelMemory), true);
}  // namespace

namespace testing {
void SetPixelCap(uint64_t bytes) { cap = bytes; }
uint64_t KeptPixelBytes() {
  std::lock_guard<std::mutex> lock(keptLock);
  return kept.mapped;
}
}  // namespace testing

}  // namespace plat::base
