// libtiff, libwebp, libwebpdemux and giflib, opened when a decoder first calls them (see
// platform/base/layer/libraries.h): the one list of their functions the layer calls. A function
// called anywhere in the layer is added here, with the declaration of the library's header (a
// mismatch does not compile); the headers' inline wrappers and macros call the exported names
// listed (WebPGetFeatures is WebPGetFeaturesInternal, TIFFGetField is TIFFVGetField). Without the
// library every call fails as the library fails on a file it cannot read, and the file is not
// loaded.
#include <cstdarg>

#include <gif_lib.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/base/layer/libraries.h"

namespace {
constexpr plat::base::Library kTiff = plat::base::Library::Tiff;
constexpr plat::base::Library kWebp = plat::base::Library::Webp;
constexpr plat::base::Library kWebpDemux = plat::base::Library::WebpDemux;
constexpr plat::base::Library kGif = plat::base::Library::Gif;
}  // namespace

// The variadic two through their va_list forms, which the list below opens.
#define PLAT_TIFF_GET(name, vname)                    \
  extern "C" int name(TIFF *tif, uint32_t tag, ...) { \
    va_list ap;                                       \
    va_start(ap, tag);                                \
    int ok = vname(tif, tag, ap);                     \
    va_end(ap);                                       \
    return ok;                                        \
  }
PLAT_TIFF_GET(TIFFGetField, TIFFVGetField)
PLAT_TIFF_GET(TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)

// giflib says why it opened nothing.
extern "C" GifFileType *DGifOpen(void *userPtr, InputFunc readFunc, int *Error) {
  using Fn = GifFileType *(*)(void *, InputFunc, int *);
  static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(kGif, "DGifOpen"));
  if (fn) return fn(userPtr, readFunc, Error);
  if (Error) *Error = D_GIF_ERR_OPEN_FAILED;
  return nullptr;
}

// clang-format off
PLAT_LAZY_FUNCTION(kTiff, TIFF*, TIFFClientOpenExt, (const char *name, const char *mode, thandle_t clientdata, TIFFReadWriteProc readproc, TIFFReadWriteProc writeproc, TIFFSeekProc seekproc, TIFFCloseProc closeproc, TIFFSizeProc sizeproc, TIFFMapFileProc mapproc, TIFFUnmapFileProc unmapproc, TIFFOpenOptions *opts), (name, mode, clientdata, readproc, writeproc, seekproc, closeproc, sizeproc, mapproc, unmapproc, opts), {})
PLAT_LAZY_VOID(kTiff, TIFFClose, (TIFF *tif), (tif))
PLAT_LAZY_FUNCTION(kTiff, int, TIFFIsTiled, (TIFF *tif), (tif), 0)
PLAT_LAZY_FUNCTION(kTiff, TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), (), {})
PLAT_LAZY_VOID(kTiff, TIFFOpenOptionsFree, (TIFFOpenOptions *opts), (opts))
PLAT_LAZY_VOID(kTiff, TIFFOpenOptionsSetErrorHandlerExtR, (TIFFOpenOptions *opts, TIFFErrorHandlerExtR handler, void *errorhandler_user_data), (opts, handler, errorhandler_user_data))
PLAT_LAZY_VOID(kTiff, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions *opts, tmsize_t max_single_mem_alloc), (opts, max_single_mem_alloc))
PLAT_LAZY_VOID(kTiff, TIFFOpenOptionsSetWarningHandlerExtR, (TIFFOpenOptions *opts, TIFFErrorHandlerExtR handler, void *warnhandler_user_data), (opts, handler, warnhandler_user_data))
PLAT_LAZY_FUNCTION(kTiff, int, TIFFRGBAImageBegin, (TIFFRGBAImage *img, TIFF *tif, int stop, char emsg[1024]), (img, tif, stop, emsg), 0)
PLAT_LAZY_VOID(kTiff, TIFFRGBAImageEnd, (TIFFRGBAImage *img), (img))
PLAT_LAZY_FUNCTION(kTiff, int, TIFFRGBAImageGet, (TIFFRGBAImage *img, uint32_t *raster, uint32_t w, uint32_t h), (img, raster, w, h), 0)
PLAT_LAZY_FUNCTION(kTiff, int, TIFFRGBAImageOK, (TIFF *tif, char emsg[1024]), (tif, emsg), 0)
PLAT_LAZY_FUNCTION(kTiff, uint64_t, TIFFStripSize64, (TIFF *tif), (tif), 0)
PLAT_LAZY_FUNCTION(kTiff, uint64_t, TIFFTileSize64, (TIFF *tif), (tif), 0)
PLAT_LAZY_FUNCTION(kTiff, int, TIFFVGetField, (TIFF *tif, uint32_t tag, va_list ap), (tif, tag, ap), 0)
PLAT_LAZY_FUNCTION(kTiff, int, TIFFVGetFieldDefaulted, (TIFF *tif, uint32_t tag, va_list ap), (tif, tag, ap), 0)
// A WebP without libwebp is answered as libwebp answers a feature it does not have.
PLAT_LAZY_FUNCTION(kWebp, VP8StatusCode, WebPDecode, (const uint8_t *data, size_t data_size, WebPDecoderConfig *config), (data, data_size, config), VP8_STATUS_UNSUPPORTED_FEATURE)
PLAT_LAZY_VOID(kWebp, WebPFreeDecBuffer, (WebPDecBuffer *buffer), (buffer))
PLAT_LAZY_FUNCTION(kWebp, VP8StatusCode, WebPGetFeaturesInternal, (const uint8_t *data, size_t data_size, WebPBitstreamFeatures *features, int version), (data, data_size, features, version), VP8_STATUS_UNSUPPORTED_FEATURE)
PLAT_LAZY_FUNCTION(kWebp, int, WebPInitDecoderConfigInternal, (WebPDecoderConfig *config, int version), (config, version), 0)
PLAT_LAZY_VOID(kWebpDemux, WebPDemuxDelete, (WebPDemuxer *dmux), (dmux))
PLAT_LAZY_FUNCTION(kWebpDemux, int, WebPDemuxGetFrame, (const WebPDemuxer *dmux, int frame_number, WebPIterator *iter), (dmux, frame_number, iter), 0)
PLAT_LAZY_FUNCTION(kWebpDemux, uint32_t, WebPDemuxGetI, (const WebPDemuxer *dmux, WebPFormatFeature feature), (dmux, feature), 0)
PLAT_LAZY_FUNCTION(kWebpDemux, WebPDemuxer*, WebPDemuxInternal, (const WebPData *data, int allow_partial, WebPDemuxState *state, int version), (data, allow_partial, state, version), {})
PLAT_LAZY_VOID(kWebpDemux, WebPDemuxReleaseIterator, (WebPIterator *iter), (iter))
PLAT_LAZY_FUNCTION(kGif, int, DGifCloseFile, (GifFileType *GifFile, int *ErrorCode), (GifFile, ErrorCode), GIF_ERROR)
PLAT_LAZY_FUNCTION(kGif, int, DGifGetExtension, (GifFileType *GifFile, int *GifExtCode, GifByteType **GifExtension), (GifFile, GifExtCode, GifExtension), GIF_ERROR)
PLAT_LAZY_FUNCTION(kGif, int, DGifGetExtensionNext, (GifFileType *GifFile, GifByteType **GifExtension), (GifFile, GifExtension), GIF_ERROR)
PLAT_LAZY_FUNCTION(kGif, int, DGifGetImageDesc, (GifFileType *GifFile), (GifFile), GIF_ERROR)
PLAT_LAZY_FUNCTION(kGif, int, DGifGetLine, (GifFileType *GifFile, GifPixelType *GifLine, int GifLineLen), (GifFile, GifLine, GifLineLen), GIF_ERROR)
PLAT_LAZY_FUNCTION(kGif, int, DGifGetRecordType, (GifFileType *GifFile, GifRecordType *GifType), (GifFile, GifType), GIF_ERROR)
// clang-format on
