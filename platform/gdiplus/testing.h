// Test hooks of the GDI+ room: what the encoder list reports, so the start-up's encoder lookup can
// be run against every list it may meet, the region size from which a save decodes on a second
// thread, so that small regions (fuzzing's, tests') take that path too, the file size from which
// an image's file is read as its decode needs it, so that small files take that path too, and the
// moment a save puts its file in place.
//   SetEncoderMimeTypes FailEncoderListRead ResetEncoders
//   SetPipelineMinPixels ResetPipelineMinPixels SetRegionDecoders SetStripRows
//   SetHeldWholeBytes ResetHeldWholeBytes
//   SetBeforeSaveRename
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::gdiplus::testing {

// GdipGetImageEncoders reports one record per MIME type, in this order. Known types keep the real
// encoder's CLSID and names; an unknown type gets a CLSID of its own.
void SetEncoderMimeTypes(const std::vector<std::wstring>& mimeTypes);
// GdipGetImageEncoders fails (GdipGetImageEncodersSize still answers).
void FailEncoderListRead(bool fail);
// The real list again (BMP, JPEG, GIF, TIFF, PNG), reading it succeeds.
void ResetEncoders();

// A save decodes a region put off on a second thread from this many pixels on (the machine
// having two cores or more); 1 sends every region there.
void SetPipelineMinPixels(int64_t pixels);
// The layer's own thresholds again (this one and the two below).
void ResetPipelineMinPixels();
// A baseline JPEG's region is decoded by strips of stripRows rows on this many threads (fewer
// where the machine has fewer cores beside the encoder's; 1: on one), from minPixels on.
void SetRegionDecoders(int decoders, int stripRows, int64_t minPixels);
// A region decoded on one thread goes to the encoder by strips of this many rows (0: the layer's
// own height).
void SetStripRows(int rows);

// Files larger than this many bytes are read as decodes need them, from the file kept open while
// the image lives; smaller ones are read whole at the opening. 0 sends every file that way.
void SetHeldWholeBytes(uint64_t bytes);
void ResetHeldWholeBytes();

// Called with the target's host path when a save has written its whole temporary file and is
// about to rename it into place (null: nothing), so a test can put a file at the target then, or
// end the process there.
void SetBeforeSaveRename(void (*hook)(const std::string& path));

}  // namespace plat::gdiplus::testing
