// The GDI+ room's door to its format recogniser: which decoder a file's first bytes go to. The
// fuzz targets use it to hand each decoder only the inputs meant for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gdiplus {

// The format a file's first bytes name (12 are enough for every signature), as opening a file
// tells them apart; Unknown for any other file.
enum class Format { Unknown, Jpeg, Png, Gif, Tiff, Bmp, Webp };
Format Recognise(const uint8_t* p, size_t n);

}  // namespace plat::gdiplus
