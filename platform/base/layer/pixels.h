// Memory for 32-bit pixels, and the layer's one cap on it: the most a single image or bitmap may
// take. A decoded image is held as 32-bit pixels, and whatever working memory its codec needs on
// top (a progressive JPEG's coefficients, a TIFF strip) counts against the same cap. GDI (bitmaps
// and DIB sections) and GDI+ (decoding, new bitmaps) both ask here, so a size GDI+ accepts GDI
// accepts too.
//   kPixelCapBytes PixelCap FitsPixelCap PixelMemory AllocPixelMemory FreePixelMemory
//   AllocStripMemory FreeStripMemory ReleaseKeptPixelMemory
//   (testing.h: SetPixelCap, KeptPixelBytes)
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::base {

// 1 GiB: about 268 megapixels, already more than a 32-bit Windows process could hold twice.
constexpr uint64_t kPixelCapBytes = uint64_t(1) << 30;

uint64_t PixelCap();

// Whether width x height 32-bit pixels, plus `working` bytes, fit under the cap. Sizes of 0 fit
// (they are refused elsewhere, for what they are).
bool FitsPixelCap(uint64_t width, uint64_t height, uint64_t working = 0);

struct PixelMemory {
  uint32_t* bits = nullptr;  // null when the allocation was refused
  size_t mapped = 0;         // bytes of the mapping behind bits; 0 when it came from the heap
  bool zeroed = false;       // every byte is 0
};

// width x height pixels, zeroed when asked (zeroed then says so; without the ask it tells whether
// the memory happens to hold zeros); null bits for sizes <= 0, past the cap, or when memory runs
// out. Never throws. A photograph's pixels are tens of megabytes written once; from 2 MiB up they
// are mapped of their own.
//
// The last such mapping freed is kept for the next one of about its size (a batch of photographs
// of one size, the preview's next picture), which then costs no page faults at all: touching fresh
// memory is most of what writing it costs. A kept mapping never adds to a new one: it is unmapped
// before anything else is mapped, and whenever the program waits for input. Mappings of a
// photograph's size are advised huge pages; huge images' are not (see pixels.cpp).
PixelMemory AllocPixelMemory(int64_t width, int64_t height, bool zero);
void FreePixelMemory(const PixelMemory& m);
// The same for the strips a save's rows pass through on their way to the encoder, never zeroed,
// with a kept mapping of their own: a batch's saves reuse their strips as its bitmaps reuse
// their stores, neither taking the other's.
PixelMemory AllocStripMemory(int64_t width, int64_t height);
void FreeStripMemory(const PixelMemory& m);
// Unmaps the kept mappings, if any (an idle hook: the message loop runs it before it waits).
void ReleaseKeptPixelMemory();

}  // namespace plat::base
