// fontconfig's answers kept on disk. Starting fontconfig reads its whole configuration (some
// seventy XML files on a desktop), which took 3.4 ms of a 16 ms run that trims one photograph,
// while the answer, the file of the dialog face, is nearly always the one it gave last time. So
// the answers are kept in the user's cache folder with everything they came from: fontconfig's
// version, the program, the environment it reads, and every file and folder it read or would read
// (each configuration file and folder, each font folder, each file an include or a font folder
// names that is not there, and the font files answered), each by its inode, size, mode and times.
// A start whose every one of those is as it was takes the kept answers without starting
// fontconfig; any difference, or an answer not kept, starts fontconfig and writes its answers
// again. A configuration this cannot follow for certain (a root of its own, a font folder relative
// to the working folder, an entity in a path) is never kept, and neither is one that changed while
// fontconfig read it.
#include "platform/gdi/src/font_answers.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/gdi/testing.h"
#include "platform/kernel/layer/files.h"

extern char** environ;

namespace plat::gdi {
namespace {

constexpr const char* kHeader = "Tavrin font answers 1";
constexpr size_t kLargestFile = size_t(1) << 20;  // a configuration file or the answers' own

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool Plain(const std::string& s) { return s.find_first_of("\t\n") == std::string::npos; }

// The environment fontconfig reads (its own variables, the XDG folders, the home folder) and the
// locale's, from which it takes the default language.
bool Relevant(const std::string& entry) {
  std::string name = entry.substr(0, entry.find('='));
  for (const char* p : {"FC_", "FONTCONFIG", "XDG_", "LC_"})
    if (name.compare(0, std::char_traits<char>::length(p), p) == 0) return true;
  return name == "LANG" || name == "LANGUAGE" || name == "HOME";
}

// What a start of fontconfig depends on besides files; empty when it cannot be written down.
std::vector<std::string> KeyLines() {
  std::vector<std::string> key{"version " + std::to_string(FcGetVersion())};
  // fontconfig's rules may test the program's name.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  key.push_back("program " + (n > 0 && size_t(n) < sizeof exe ? std::string(exe, size_t(n)) : ""));
  key.push_back(std::string("called ") + program_invocation_name);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (Relevant(*e)) env.push_back(std::string("env ") + *e);
  std::sort(env.begin(), env.end());
  key.insert(key.end(), env.begin(), env.end());
  for (const std::string& k : key)
    if (!Plain(k)) return {};
  return key;
}

std::string Stamp(const struct stat& s, double* newest) {
  *newest = std::max({*newest, s.st_mtim.tv_sec + s.st_mtim.tv_nsec * 1e-9,
                      s.st_ctim.tv_sec + s.st_ctim.tv_nsec * 1e-9});
  char b[192];
  std::snprintf(b, sizeof b, "%llu:%llu:%o:%lld:%lld.%09ld:%lld.%09ld",
                (unsigned long long)s.st_dev, (unsigned long long)s.st_ino, unsigned(s.st_mode),
                (long long)s.st_size, (long long)s.st_mtim.tv_sec, s.st_mtim.tv_nsec,
                (long long)s.st_ctim.tv_sec, s.st_ctim.tv_nsec);
  return b;
}

// A path as it is now: the entry itself and, for a link, what it leads to; or why it is not.
std::string Identity(const std::string& path, double* newest) {
  struct stat s;
  if (lstat(path.c_str(), &s) != 0) return "absent " + std::to_string(errno);
  std::string id = Stamp(s, newest);
  if (S_ISLNK(s.st_mode)) {
    struct stat t;
    id += stat(path.c_str(), &t) == 0 ? " > " + Stamp(t, newest)
                                      : " > absent " + std::to_string(errno);
  }
  return id;
}

bool ReadSmall(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return text->size() <= kLargestFile;
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The files and folders a configuration depends on, gathered once fontconfig has read it.
class Watch {
 public:
  explicit Watch(FcConfig* config) : config_(config) {}

  bool Gather() {
    if (FcConfigGetSysRoot(config_)) return false;
    home_ = Env("HOME");
    if (FcChar8* main = FcConfigGetFilename(config_, nullptr)) {
      std::string m = reinterpret_cast<const char*>(main);
      FcStrFree(main);
      paths.insert(m);
      configDirs_.push_back(Folder(m));
    }
    std::string search = Env("FONTCONFIG_PATH");
    for (size_t a = 0; !search.empty();) {
      size_t b = search.find(':', a);
      std::string d = search.substr(a, b == std::string::npos ? std::string::npos : b - a);
      if (!d.empty()) configDirs_.push_back(d);
      if (b == std::string::npos) break;
      a = b + 1;
    }
    std::vector<std::string> files;
    Add(FcConfigGetConfigFiles(config_), &files);
    Add(FcConfigGetConfigDirs(config_), nullptr);
    Add(FcConfigGetFontDirs(config_), nullptr);
    for (const std::string& f : files) {
      struct stat s;
      if (stat(f.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) continue;
      std::string text;
      if (!ReadSmall(f, &text) || !Scan(text, f)) return false;
    }
    return true;
  }

  std::set<std::string> paths;

 private:
  void Add(FcStrList* list, std::vector<std::string>* also) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list)) {
      paths.insert(reinterpret_cast<const char*>(s));
      if (also) also->push_back(reinterpret_cast<const char*>(s));
    }
    FcStrListDone(list);
  }

  // The paths the file's includes and font folders name, there or not, as the configuration's
  // documentation resolves them. Anything else in the file is content, which its stamp covers.
  bool Scan(const std::string& text, const std::string& file) {
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
      bool include = false;
      size_t name = at + 1, end;
      if (text.compare(name, 7, "include") == 0) {
        include = true;
        end = name + 7;
      } else if (text.compare(name, 3, "dir") == 0) {
        end = name + 3;
      } else if (text.compare(name, 9, "remap-dir") == 0) {
        end = name + 9;
      } else {
        continue;
      }
      if (end >= text.size() || (text[end] != '>' && text[end] != '/' && !isspace(text[end])))
        continue;
      size_t close = text.find('>', end);
      if (close == std::string::npos) return true;
      if (text[close - 1] == '/') continue;  // empty
      std::string prefix = Attribute(text.substr(end, close - end), "prefix");
      size_t stop = text.find('<', close + 1);
      if (stop == std::string::npos) return true;
      std::string value = text.substr(close + 1, stop - close - 1);
      if (value.find('&') != std::string::npos) return false;
      std::string trimmed = value;
      trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
      trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
      for (const std::string& v : {value, trimmed})
        if (!v.empty() && !Resolve(include, prefix, v, file)) return false;
    }
    return true;
  }

  static std::string Attribute(const std::string& attrs, const char* name) {
    std::string n = std::string(name) + "=";
    size_t at = attrs.find(n);
    if (at == std::string::npos || at + n.size() >= attrs.size()) return "";
    char quote = attrs[at + n.size()];
    size_t from = at + n.size() + 1, to = attrs.find(quote, from);
    return to == std::string::npos ? "" : attrs.substr(from, to - from);
  }

  bool Resolve(bool include, const std::string& prefix, const std::string& v,
               const std::string& file) {
    if (v[0] == '~') {
      if (home_.empty()) return false;
      paths.insert(home_ + v.substr(1));
      return true;
    }
    if (prefix == "xdg") {
      std::string base = Env(include ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
      if (base.empty()) {
        if (home_.empty()) return false;
        base = home_ + (include ? "/.config" : "/.local/share");
      }
      paths.insert(base + "/" + v);
      return true;
    }
    if (v[0] == '/') {
      paths.insert(v);
      return true;
    }
    if (prefix == "relative") {
      paths.insert(Folder(file) + "/" + v);
      return true;
    }
    // A relative include is looked for in the configuration folders; a relative font folder is
    // the working folder's, which differs from start to start.
    if (!include || (!prefix.empty() && prefix != "default")) return false;
    for (const std::string& d : configDirs_) paths.insert(d + "/" + v);
    paths.insert(Folder(file) + "/" + v);
    return true;
  }

  FcConfig* config_;
  std::string home_;
  std::vector<std::string> configDirs_;
};

std::string AnswersPath() {
  std::string base = Env("XDG_CACHE_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = Env("HOME");
    if (home.empty() || home[0] != '/') return "";
    base = home + "/.cache";
  }
  return base + "/tavrin/font-answers";
}

struct State {
  std::mutex lock;
  bool looked = false;  // at the kept answers
  std::map<std::string, FontFile> answers;
  bool started = false, startedOk = false;
  double startedAt = 0;  // the wall clock as fontconfig began reading its configuration
  // What the configuration fontconfig read depends on, gathered once: it reads it only once.
  bool gathered = false, followable = false;
  std::set<std::string> watched;
  int consulted = 0;
};

State& TheState() {
  static State s;
  return s;
}

double WallClock() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

bool StartFontconfig(State& s) {
  if (!s.started) {
    s.started = true;
    s.startedAt = WallClock();
    s.startedOk = FcInit() == FcTrue;
    // Released at exit, so leak checkers see nothing outstanding.
    if (s.startedOk) std::atexit([] { FcFini(); });
  }
  return s.startedOk;
}

FontFile AskFontconfig(const std::string& pattern) {
  FontFile f;
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!p) return f;
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res = FcResultNoMatch;
  if (FcPattern* m = FcFontMatch(nullptr, p, &res)) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
      f.path = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(m, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
      f.ok = true;
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  return f;
}

// The kept answers, when everything they came from is as it was.
void LookAtKept(State& s) {
  std::string path = AnswersPath(), text;
  if (path.empty() || !ReadSmall(path, &text)) return;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Whole or not at all: the last line counts the ones before it.
  if (lines.size() < 2 || lines.back() != "end " + std::to_string(lines.size() - 1)) return;
  lines.pop_back();
  std::vector<std::string> key = KeyLines();
  if (key.empty() || lines[0] != kHeader || lines.size() < key.size() + 1 ||
      !std::equal(key.begin(), key.end(), lines.begin() + 1))
    return;
  std::map<std::string, FontFile> kept;
  double newest = 0;
  for (size_t i = key.size() + 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.compare(0, 6, "watch ") == 0) {
      size_t tab = l.find('\t');
      if (tab == std::string::npos) return;
      if (Identity(l.substr(6, tab - 6), &newest) != l.substr(tab + 1)) return;
    } else if (l.compare(0, 7, "answer ") == 0) {
      size_t t1 = l.find('\t'), t2 = t1 == std::string::npos ? t1 : l.find('\t', t1 + 1);
      if (t2 == std::string::npos) return;
      FontFile f;
      f.index = std::atoi(l.c_str() + t1 + 1);
      f.path = l.substr(t2 + 1);
      f.ok = !f.path.empty();
      kept[l.substr(7, t1 - 7)] = f;
    } else {
      return;
    }
  }
  s.answers = std::move(kept);
}

// Every answer fontconfig gave this process, with what they came from.
void Keep(State& s) {
  std::string path = AnswersPath();
  if (path.empty()) return;
  std::vector<std::string> key = KeyLines();
  if (!s.gathered) {
    s.gathered = true;
    Watch watch(FcConfigGetCurrent());
    s.followable = watch.Gather();
    s.watched = std::move(watch.paths);
  }
  if (key.empty() || !s.followable) return;
  std::string text = std::string(kHeader) + "\n";
  size_t lines = 1;
  for (const std::string& k : key) text += k + "\n", ++lines;
  std::set<std::string> paths = s.watched;
  for (const auto& [pattern, f] : s.answers) {
    if (!Plain(pattern) || !Plain(f.path)) return;
    if (f.ok) paths.insert(f.path);
  }
  double newest = 0;
  for (const std::string& p : paths) {
    if (!Plain(p)) return;
    text += "watch " + p + "\t" + Identity(p, &newest) + "\n", ++lines;
  }
  // Changed while fontconfig read it (or since): what it read may not be what the stamp says. The
  // margin covers the coarse clock the file systems stamp with.
  if (newest >= s.startedAt - 0.05) return;
  for (const auto& [pattern, f] : s.answers)
    text += "answer " + pattern + "\t" + std::to_string(f.index) + "\t" + f.path + "\n", ++lines;
  text += "end " + std::to_string(lines) + "\n";
  std::string folder = Folder(path);
  mkdir(Folder(folder).c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string temporary;
  int fd = kernel::CreateTemporaryFile(folder, "fonts", &temporary);
  if (fd < 0) return;
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace

FontFile MatchFont(const std::string& pattern) {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.looked) {
    s.looked = true;
    LookAtKept(s);
  }
  auto it = s.answers.find(pattern);
  if (it != s.answers.end()) return it->second;
  if (!StartFontconfig(s)) return FontFile{};
  ++s.consulted;
  // Every answer written is fontconfig's own in this process.
  for (auto& [p, f] : s.answers) f = AskFontconfig(p);
  FontFile f = AskFontconfig(pattern);
  s.answers[pattern] = f;
  Keep(s);
  return f;
}

namespace testing {
bool FontconfigConsulted() {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.consulted > 0;
}
}  // namespace testing

}  // namespace plat::gdi
