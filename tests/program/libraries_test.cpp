// What a whole process of the program loads. A start that needs no window and no session bus loads
// neither SDL2 (with the Xlib it asks) nor libdbus: the program started headless, as a shell starts
// it, and with --version. A run that reads and trims JPEGs loads none of the TIFF, WebP and GIF
// libraries, nor libturbojpeg; a TIFF, a WebP, an animated WebP and a GIF each load their own.
// Without those libraries such a file is told as a file that cannot be read.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/hostile_files.h"
#include "tests/support/image_files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace support;

const char* const kCodecLibraries[] = {"libtiff", "libwebp.so", "libwebpdemux", "libgif",
                                       "libturbojpeg"};

// What a process of cmd printed, and what the dynamic loader says it loaded for it, its environment
// changed as env says (LD_DEBUG=files: the loader's own report of every library it opens,
// dlopen's among them). Each file the loader opened shows as "file=NAME".
std::string RunLogged(const std::string& env, const std::string& cmd) {
  std::string line = "env " + env + " LD_DEBUG=files " + cmd + " 2>&1";
  std::string out;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  return out;
}

bool Loads(const std::string& out, const std::string& library) {
  return out.find("file=" + library) != std::string::npos;
}

// load_and_trim's own lines, without the loader's.
std::string Said(const std::string& out) {
  std::string said;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.rfind("loaded ", 0) == 0 || line.rfind("not loaded", 0) == 0 || line == "trimmed")
      said += line + "\n";
    at = end + 1;
  }
  return said;
}

std::string LoadAndTrim(const std::string& env, const std::string& file,
                        const std::string& backup = "") {
  return RunLogged(env, "'" TAVRIN_LOAD_AND_TRIM "' '" + file + "'" +
                            (backup.empty() ? "" : " '" + backup + "'"));
}

TEST(Libraries, AHeadlessStartLoadsNeitherSdlNorLibdbusNorTheCodecsOpenedOnFirstUse) {
  // --version answers before any backend is chosen, a display there or not.
  struct Start {
    const char *env, *args;
  };
  for (Start s : {Start{"TAVRIN_BACKEND=headless", ""}, Start{"-u TAVRIN_BACKEND", "--version"}}) {
    SCOPED_TRACE(std::string("tavrin ") + s.args);
    std::string loaded = RunLogged(s.env, "'" TAVRIN_PROGRAM "' " + std::string(s.args));
    ASSERT_TRUE(Loads(loaded, "libc.so")) << "the loader said nothing";
    for (const char* library : {"libSDL2", "libX11", "libdbus"})
      EXPECT_FALSE(Loads(loaded, library));
    for (const char* library : kCodecLibraries) EXPECT_FALSE(Loads(loaded, library)) << library;
    EXPECT_TRUE(Loads(loaded, "libjpeg.so")) << "linked: JPEG is the common path";
  }
}

TEST(Libraries, ARunThatTrimsAJpegLoadsNoOtherCodecAndEachFormatLoadsItsOwn) {
  TempFolder folder;
  WriteJpeg(folder.Path("photo.jpg"), 40, 30, Blocks);
  WriteTiff(folder.Path("scan.tif"), 40, 30, Distinct);
  WriteWebp(folder.Path("still.webp"), 40, 30, Distinct, true);
  WriteBytes(folder.Path("animated.webp"), hostile::AnimatedWebpCanvas(40, 30));
  WriteGif(folder.Path("icon.gif"), 40, 30, Blocks, false);
  std::string backup = folder.Path("old");

  std::string jpeg = LoadAndTrim("TAVRIN_BACKEND=headless", folder.Path("photo.jpg"), backup);
  EXPECT_EQ(Said(jpeg), "loaded 40 x 30\ntrimmed\n");
  ASSERT_TRUE(Loads(jpeg, "libjpeg.so"));
  for (const char* library : kCodecLibraries) EXPECT_FALSE(Loads(jpeg, library)) << library;

  struct Case {
    const char *file, *loads;
    std::vector<const char*> not_;
  };
  // libtiff brings libwebp itself, for TIFFs whose strips are WebP.
  for (const Case& c : {Case{"scan.tif", "libtiff.so.6", {"libgif"}},
                        Case{"still.webp", "libwebp.so.7", {"libtiff", "libwebpdemux", "libgif"}},
                        Case{"animated.webp", "libwebpdemux.so.2", {"libtiff", "libgif"}},
                        Case{"icon.gif", "libgif.so.7", {"libtiff", "libwebp"}}}) {
    SCOPED_TRACE(c.file);
    std::string out = LoadAndTrim("TAVRIN_BACKEND=headless", folder.Path(c.file));
    EXPECT_EQ(Said(out), "loaded 40 x 30\n");
    EXPECT_TRUE(Loads(out, c.loads));
    for (const char* library : c.not_) EXPECT_FALSE(Loads(out, library)) << library;
  }
}

// A library under its soname that has none of the functions: every call of it fails, and the file
// is told as one that cannot be read, as a file that is no picture is. libwebpdemux is the only one
// missing for the animation: libwebp itself reads its features.
TEST(Libraries, WithoutItsLibraryATiffWebpOrGifIsToldAsAFileThatCannotBeRead) {
  TempFolder folder;
  WriteBytes(folder.Path("noise.png"), "this is not an image");
  std::string noPicture = Said(LoadAndTrim("TAVRIN_BACKEND=headless", folder.Path("noise.png")));
  ASSERT_EQ(noPicture.rfind("not loaded: ", 0), 0u) << noPicture;
  WriteTiff(folder.Path("scan.tif"), 40, 30, Distinct);
  WriteWebp(folder.Path("still.webp"), 40, 30, Distinct, false);
  WriteBytes(folder.Path("animated.webp"), hostile::AnimatedWebpCanvas(40, 30));
  WriteGif(folder.Path("icon.gif"), 40, 30, Blocks, false);
  struct Case {
    const char *soname, *file;
  };
  for (Case c : {Case{"libtiff.so.6", "scan.tif"}, Case{"libwebp.so.7", "still.webp"},
                 Case{"libwebpdemux.so.2", "animated.webp"}, Case{"libgif.so.7", "icon.gif"}}) {
    SCOPED_TRACE(c.file);
    std::string empty = folder.Path(std::string("without-") + c.soname);
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(symlink(TAVRIN_EMPTY_LIBRARY, (empty + "/" + c.soname).c_str()), 0);
    std::string out =
        LoadAndTrim("TAVRIN_BACKEND=headless LD_LIBRARY_PATH='" + empty + "'", folder.Path(c.file));
    EXPECT_EQ(Said(out), noPicture);
    EXPECT_TRUE(Loads(out, empty + "/" + c.soname)) << "the empty library was not the one opened";
  }
}

}  // namespace
