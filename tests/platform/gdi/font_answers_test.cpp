// The font answers kept on disk: each start either takes them, when nothing fontconfig read or
// would read has changed, or asks fontconfig, and then its answer is fontconfig's own. Every look
// is a start of its own (font_probe), under a configuration of the test's: a main file with an
// include of the user's file, of a folder and of a file that may be missing, and a rule that names
// the face a made-up family is. Those includes resolve as fonts-conf(5) documents them: the main
// file and a relative include in the configuration folder FONTCONFIG_PATH names, prefix="xdg"
// under XDG_CONFIG_HOME; each answer expected is fontconfig's own, from its configuration read
// afresh under the same environment.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPattern = "TavrinProbe:lang=ja";

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A rule that makes the made-up family the face given.
std::string Rule(const char* face) {
  return std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n") +
         " <match target=\"pattern\"><test name=\"family\"><string>TavrinProbe</string></test>"
         "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" +
         face + "</string></edit></match>\n</fontconfig>\n";
}

std::string MainFile(const std::string& cache, const char* face) {
  return std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n") +
         " <dir>/usr/share/fonts</dir>\n <cachedir>/var/cache/fontconfig</cachedir>\n"
         " <cachedir>" +
         cache +
         "</cachedir>\n"
         " <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/fonts.conf</include>\n"
         " <include ignore_missing=\"yes\">conf.d</include>\n"
         " <include ignore_missing=\"yes\">local.conf</include>\n"
         " <match target=\"pattern\"><test name=\"family\"><string>TavrinProbe</string></test>"
         "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" +
         face + "</string></edit></match>\n</fontconfig>\n";
}

class FontAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    etc = dir.Path("etc");
    Write(etc + "/fonts.conf", MainFile(dir.Path("fc-cache"), "IPAPGothic"));
    fs::create_directories(dir.Path("home"));
    env = {"FONTCONFIG_PATH=" + etc, "XDG_CONFIG_HOME=" + dir.Path("config"),
           "XDG_CACHE_HOME=" + dir.Path("cache"), "HOME=" + dir.Path("home"), "LANG=C.UTF-8"};
  }

  // What one start answers: "fontconfig" or "kept", then the index and file.
  std::string Start() {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(FONT_PROBE), const_cast<char*>(kPattern), nullptr};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int r = posix_spawn(&pid, FONT_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    if (r != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
      return "the probe failed";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // fontconfig's own answer now, from a configuration read afresh under the same environment.
  std::string Fresh() {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& e : env) {
      std::string name = e.substr(0, e.find('='));
      const char* was = std::getenv(name.c_str());
      saved.emplace_back(name, was ? was : "\x01");
      setenv(name.c_str(), e.substr(name.size() + 1).c_str(), 1);
    }
    std::string answer = "-";
    if (FcConfig* c = FcInitLoadConfigAndFonts()) {
      FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(kPattern));
      FcConfigSubstitute(c, p, FcMatchPattern);
      FcDefaultSubstitute(p);
      FcResult res;
      if (FcPattern* m = FcFontMatch(c, p, &res)) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
          answer = std::to_string(index) + " " + reinterpret_cast<const char*>(file);
        FcPatternDestroy(m);
      }
      FcPatternDestroy(p);
      FcConfigDestroy(c);
    }
    for (const auto& [name, value] : saved)
      if (value == "\x01") {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    return answer;
  }

  support::TempFolder dir;
  std::string etc;
  std::vector<std::string> env;
};

// A change lands, then the first start asks fontconfig and the next takes what it kept; each
// step's face differs from the one before, so a kept answer that outlived its cause would show.
TEST_F(FontAnswers, AreFontconfigsOwnAndOutliveNoChangeOfWhatTheyCameFrom) {
  struct Step {
    const char* what;
    std::function<void()> change;
    bool flips;
  };
  std::string avail = dir.Path("avail");
  Write(avail + "/a.conf", Rule("IPAPGothic"));
  Write(avail + "/b.conf", Rule("IPAGothic"));
  Step steps[] = {
      {"the first start", [] {}, false},
      {"the main file edited",
       [&] { Write(etc + "/fonts.conf", MainFile(dir.Path("fc-cache"), "IPAGothic")); }, true},
      {"a missing include appears", [&] { Write(etc + "/local.conf", Rule("IPAPGothic")); }, true},
      {"a file lands in an included folder",
       [&] { Write(etc + "/conf.d/50-probe.conf", Rule("IPAGothic")); }, true},
      {"a link lands there",
       [&] { fs::create_symlink(avail + "/a.conf", etc + "/conf.d/40-x.conf"); }, true},
      {"the link leads elsewhere",
       [&] {
         fs::remove(etc + "/conf.d/40-x.conf");
         fs::create_symlink(avail + "/b.conf", etc + "/conf.d/40-x.conf");
       },
       true},
      {"what the link leads to is edited", [&] { Write(avail + "/b.conf", Rule("IPAPGothic")); },
       true},
      {"the user's own file appears",
       [&] { Write(dir.Path("config/fontconfig/fonts.conf"), Rule("IPAGothic")); }, true},
      {"the language changes", [&] { env.push_back("FC_LANG=en"); }, false},
      {"the kept answers are cut short",
       [&] {
         std::string kept = dir.Path("cache/tavrin/font-answers");
         fs::resize_file(kept, fs::file_size(kept) / 2);
       },
       false},
  };
  std::string before;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    // Past the margin within which a file changed as fontconfig read it is not trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::string fresh = Fresh();
    ASSERT_NE(fresh, "-");
    EXPECT_EQ(Start(), "fontconfig " + fresh);
    EXPECT_EQ(Start(), "kept " + fresh);
    if (s.flips) {
      EXPECT_NE(fresh, before);
    }
    before = fresh;
  }
}

TEST_F(FontAnswers, WithNowhereToKeepThemEveryStartAsksFontconfig) {
  Write(dir.Path("cache-file"), "not a folder");
  env[2] = "XDG_CACHE_HOME=" + dir.Path("cache-file");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  std::string fresh = Fresh();
  EXPECT_EQ(Start(), "fontconfig " + fresh);
  EXPECT_EQ(Start(), "fontconfig " + fresh);
}

// A configuration whose paths this cannot follow for certain is never kept: here a font folder
// relative to the working folder, which differs from start to start.
TEST_F(FontAnswers, AConfigurationTheyCannotFollowIsNeverKept) {
  std::string main = MainFile(dir.Path("fc-cache"), "IPAGothic");
  main.insert(main.find(" <dir>"), " <dir prefix=\"cwd\">fonts</dir>\n");
  Write(etc + "/fonts.conf", main);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  std::string fresh = Fresh();
  EXPECT_EQ(Start(), "fontconfig " + fresh);
  EXPECT_EQ(Start(), "fontconfig " + fresh);
  EXPECT_FALSE(fs::exists(dir.Path("cache/tavrin/font-answers")));
}

}  // namespace
