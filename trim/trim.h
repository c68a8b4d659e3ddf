// Batch trimming: cropping one image and writing the crop as JPEG.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Cuts width x height pixels at (cropLeft, cropTop) out of the image at loadPath and writes them
// as JPEG, with the source's resolution, to savePath. -1 when loadPath is no readable image, else 0.
int CropAndSaveImage(const wchar_t* savePath, const wchar_t* loadPath, int32_t width,
                     int32_t height);
