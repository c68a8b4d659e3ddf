// A library the layer calls through its stand-ins is opened at the first call, not at the start,
// and the call reaches the library's own function; the codec libraries open by their sonames.
#include <dlfcn.h>

#include <fstream>
#include <string>

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "platform/base/layer/libraries.h"

namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(Libraries, LibdbusIsOpenedByItsFirstCallAndAnswersIt) {
  if (void* there = dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(there);
    GTEST_SKIP() << "libdbus is loaded already: something else in this process opened it";
  }
  EXPECT_FALSE(Mapped("libdbus-1.so"));
  DBusError error;
  dbus_error_init(&error);  // the first call
  if (!Mapped("libdbus-1.so")) GTEST_SKIP() << "libdbus-1.so.3 is not installed";
  EXPECT_TRUE(dbus_validate_utf8("Z:\\home", &error));
  EXPECT_FALSE(dbus_validate_utf8("\xff", &error));  // libdbus's own answer, and its error
  EXPECT_NE(error.name, nullptr);
  dbus_error_free(&error);
}

// "major.minor.revision" of libwebp's packed version (major << 16 | minor << 8 | revision).
std::string Dotted(int v) {
  return std::to_string(v >> 16) + "." + std::to_string(v >> 8 & 0xff) + "." +
         std::to_string(v & 0xff);
}

// Each codec library opens by its soname, and is the release of the headers the layer is built
// with where the library tells: libtiff's version string against the header's, libwebp's and
// libwebpdemux's versions against their development files' (pkg-config), and libwebp takes the
// header's decoder ABI. giflib tells no version of its own (GIFLIB_MAJOR and GIFLIB_MINOR are the
// header's alone): that it opens and has its reader is all there is to see.
TEST(Libraries, EachCodecLibraryOpensAndIsTheReleaseOfItsHeaders) {
  using plat::base::Library;
  using plat::base::LibraryFunction;
  auto tiffVersion =
      reinterpret_cast<const char* (*)()>(LibraryFunction(Library::Tiff, "TIFFGetVersion"));
  ASSERT_NE(tiffVersion, nullptr) << "libtiff.so.6";
  std::string opened = tiffVersion(), header = TIFFLIB_VERSION_STR;
  EXPECT_EQ(opened.substr(0, opened.find('\n')), header.substr(0, header.find('\n')));

  auto webpVersion =
      reinterpret_cast<int (*)()>(LibraryFunction(Library::Webp, "WebPGetDecoderVersion"));
  auto initConfig = reinterpret_cast<int (*)(WebPDecoderConfig*, int)>(
      LibraryFunction(Library::Webp, "WebPInitDecoderConfigInternal"));
  ASSERT_NE(webpVersion, nullptr) << "libwebp.so.7";
  ASSERT_NE(initConfig, nullptr);
  EXPECT_EQ(Dotted(webpVersion()), TAVRIN_WEBP_VERSION);
  WebPDecoderConfig config;
  EXPECT_TRUE(initConfig(&config, WEBP_DECODER_ABI_VERSION));

  auto demuxVersion =
      reinterpret_cast<int (*)()>(LibraryFunction(Library::WebpDemux, "WebPGetDemuxVersion"));
  ASSERT_NE(demuxVersion, nullptr) << "libwebpdemux.so.2";
  EXPECT_EQ(Dotted(demuxVersion()), TAVRIN_WEBPDEMUX_VERSION);

  EXPECT_NE(LibraryFunction(Library::Gif, "DGifOpen"), nullptr) << "libgif.so.7";
}

}  // namespace
