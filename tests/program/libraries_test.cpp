// A start that needs no window and no session bus loads neither SDL2 (with the Xlib it asks) nor
// libdbus: the program started headless, as a shell starts it, and with --version.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the dynamic loader says it loaded for the program run with args, its environment changed
// as env says (LD_DEBUG=files: the loader's own report of every library it opens, dlopen's
// among them).
std::string Loaded(const std::string& env, const std::string& args) {
  std::string cmd =
      "env " + env + " LD_DEBUG=files '" TAVRIN_PROGRAM "' " + args + " 2>&1 >/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST(Libraries, AHeadlessStartLoadsNeitherSdlNorLibdbus) {
  // --version answers before any backend is chosen, a display there or not.
  struct Start {
    const char *env, *args;
  };
  for (Start s : {Start{"TAVRIN_BACKEND=headless", ""}, Start{"-u TAVRIN_BACKEND", "--version"}}) {
    SCOPED_TRACE(std::string("tavrin ") + s.args);
    std::string loaded = Loaded(s.env, s.args);
    ASSERT_NE(loaded.find("file=libc.so"), std::string::npos) << "the loader said nothing";
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
    EXPECT_EQ(loaded.find("libX11"), std::string::npos);
    EXPECT_EQ(loaded.find("libdbus"), std::string::npos);
  }
}

}  // namespace
