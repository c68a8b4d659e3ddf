// Start-up, shutdown, the encoder list and its test hooks.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "platform/gdiplus/testing.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
namespace hooks = plat::gdiplus::testing;

namespace {

const CLSID kJpegClsid = {0x557cf401,
                          0x1a04,
                          0x11d3,
                          {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

struct List {
  Status sizeStatus, readStatus = GenericError;
  UINT count = 0, bytes = 0;
  std::vector<BYTE> buffer;
  const ImageCodecInfo* records() const {
    return reinterpret_cast<const ImageCodecInfo*>(buffer.data());
  }
};

List ReadList() {
  List l;
  l.sizeStatus = GetImageEncodersSize(&l.count, &l.bytes);
  if (l.sizeStatus == Ok && l.bytes) {
    l.buffer.resize(l.bytes);
    l.readStatus =
        GetImageEncoders(l.count, l.bytes, reinterpret_cast<ImageCodecInfo*>(l.buffer.data()));
  }
  return l;
}

TEST(GdiplusStartupTest, VersionTokenNestingAndNotInitialized) {
  UINT count = 7, bytes = 7;
  GpBitmap* bmp = nullptr;
  EXPECT_EQ(GdiplusNotInitialized, GdipGetImageEncodersSize(&count, &bytes));
  EXPECT_EQ(GdiplusNotInitialized,
            GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bmp));
  EXPECT_EQ(nullptr, bmp);

  GdiplusStartupInput in;
  EXPECT_EQ(1u, in.GdiplusVersion);
  EXPECT_EQ(nullptr, in.DebugEventCallback);
  EXPECT_FALSE(in.SuppressBackgroundThread);
  EXPECT_FALSE(in.SuppressExternalCodecs);

  ULONG_PTR token = 0;
  for (UINT32 v : {0u, 2u, 3u}) {
    in.GdiplusVersion = v;
    EXPECT_EQ(UnsupportedGdiplusVersion, GdiplusStartup(&token, &in, nullptr)) << v;
  }
  EXPECT_EQ(GdiplusNotInitialized, GdipGetImageEncodersSize(&count, &bytes));
  in.GdiplusVersion = 1;
  EXPECT_EQ(InvalidParameter, GdiplusStartup(nullptr, &in, nullptr));
  GdiplusStartupInput quiet(nullptr, TRUE, FALSE);  // no background thread: hooks required
  EXPECT_EQ(InvalidParameter, GdiplusStartup(&token, &quiet, nullptr));

  ASSERT_EQ(Ok, GdiplusStartup(&token, &in, nullptr));
  EXPECT_NE(0u, token);
  ULONG_PTR second = 0;
  GdiplusStartupOutput out{};
  ASSERT_EQ(Ok, GdiplusStartup(&second, &quiet, &out));
  EXPECT_NE(nullptr, out.NotificationHook);
  EXPECT_NE(nullptr, out.NotificationUnhook);
  GdiplusShutdown(second);
  EXPECT_EQ(Ok, GdipGetImageEncodersSize(&count, &bytes));  // the first start-up still holds
  GdiplusShutdown(token);
  EXPECT_EQ(GdiplusNotInitialized, GdipGetImageEncodersSize(&count, &bytes));
}

TEST(GdiplusStartupTest, AllocatorAndNothrowWrapperNew) {
  void* p = GdipAlloc(64);
  ASSERT_NE(nullptr, p);
  std::memset(p, 0xab, 64);
  GdipFree(p);
  // A wrapper made before start-up exists but reports the failure.
  Bitmap* b = new Bitmap(4, 4);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(GdiplusNotInitialized, b->GetLastStatus());
  EXPECT_EQ(Ok, b->GetLastStatus());  // reading the status clears it, as in the SDK
  delete b;
}

class GdiplusEncodersTest : public gdiplus_test::GdiplusTest {};

TEST_F(GdiplusEncodersTest, RealListHasTheDocumentedEncoders) {
  List l = ReadList();
  ASSERT_EQ(Ok, l.sizeStatus);
  ASSERT_EQ(Ok, l.readStatus);
  ASSERT_EQ(5u, l.count);
  EXPECT_GE(l.bytes, l.count * sizeof(ImageCodecInfo));
  struct Expect {
    const wchar_t* mime;
    uint32_t data1;
    const wchar_t* ext;
  } expect[] = {{L"image/bmp", 0x557cf400, L"*.BMP;*.DIB;*.RLE"},
                {L"image/jpeg", 0x557cf401, L"*.JPG;*.JPEG;*.JPE;*.JFIF"},
                {L"image/gif", 0x557cf402, L"*.GIF"},
                {L"image/tiff", 0x557cf405, L"*.TIF;*.TIFF"},
                {L"image/png", 0x557cf406, L"*.PNG"}};
  const BYTE* begin = l.buffer.data();
  const BYTE* end = begin + l.buffer.size();
  for (UINT i = 0; i < l.count; ++i) {
    const ImageCodecInfo& r = l.records()[i];
    EXPECT_STREQ(expect[i].mime, r.MimeType);
    EXPECT_STREQ(expect[i].ext, r.FilenameExtension);
    EXPECT_EQ(expect[i].data1, r.Clsid.Data1);
    EXPECT_EQ(0x1a04, r.Clsid.Data2);
    EXPECT_TRUE(r.Flags & ImageCodecFlagsEncoder);
    // Everything the records point to lives inside the caller's buffer.
    for (const void* p :
         {(const void*)r.MimeType, (const void*)r.CodecName, (const void*)r.SigPattern})
      EXPECT_TRUE(p >= begin && p < end);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(r.MimeType) % alignof(WCHAR));
  }
  EXPECT_TRUE(l.records()[1].Clsid == kJpegClsid);
  EXPECT_EQ(0xff, l.records()[1].SigPattern[0]);
  EXPECT_EQ(0xd8, l.records()[1].SigPattern[1]);
}

TEST_F(GdiplusEncodersTest, ReadErrors) {
  UINT count = 0, bytes = 0;
  ASSERT_EQ(Ok, GetImageEncodersSize(&count, &bytes));
  std::vector<BYTE> buf(bytes);
  auto* recs = reinterpret_cast<ImageCodecInfo*>(buf.data());
  EXPECT_NE(Ok, GetImageEncoders(count, bytes - 1, recs));  // buffer too small
  EXPECT_NE(Ok, GetImageEncoders(count + 1, bytes, recs));  // wrong count
  EXPECT_EQ(InvalidParameter, GetImageEncoders(count, bytes, nullptr));
  EXPECT_EQ(InvalidParameter, GetImageEncodersSize(nullptr, &bytes));
  hooks::FailEncoderListRead(true);
  EXPECT_EQ(Ok, GetImageEncodersSize(&count, &bytes));
  EXPECT_NE(Ok, GetImageEncoders(count, bytes, recs));
  hooks::FailEncoderListRead(false);
  EXPECT_EQ(Ok, GetImageEncoders(count, bytes, recs));
}

TEST_F(GdiplusEncodersTest, HookedListsKeepOrderAndRealClsids) {
  struct Case {
    std::vector<std::wstring> mimes;
  } cases[] = {
      {{L"image/jpeg"}},
      {{L"image/png", L"image/JPEG", L"image/jpeg"}},
      {{L"image/x-test", L"image/y-test"}},
  };
  for (const auto& c : cases) {
    hooks::SetEncoderMimeTypes(c.mimes);
    List l = ReadList();
    ASSERT_EQ(Ok, l.readStatus);
    ASSERT_EQ(c.mimes.size(), l.count);
    for (UINT i = 0; i < l.count; ++i) {
      const ImageCodecInfo& r = l.records()[i];
      EXPECT_EQ(c.mimes[i], r.MimeType);
      EXPECT_EQ(c.mimes[i] == L"image/jpeg", r.Clsid == kJpegClsid) << i;
    }
    if (l.count == 2) {  // unknown types get CLSIDs of their own
      EXPECT_FALSE(l.records()[0].Clsid == l.records()[1].Clsid);
    }
  }
  hooks::SetEncoderMimeTypes({});
  UINT count = 9, bytes = 9;
  EXPECT_EQ(Ok, GetImageEncodersSize(&count, &bytes));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(0u, bytes);
  hooks::ResetEncoders();
  EXPECT_EQ(5u, ReadList().count);
}

}  // namespace
