// Paths and the command line: how the Windows paths the program builds land on this system, and
// how main's arguments become the one command-line string a Windows program is handed.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/sys.h"

namespace plat::kernel {

static std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  }
  return std::string();
}

// The folder a drive letter stands for, or empty when the drive does not exist.
static std::string DriveFolder(wchar_t letter) {
  char upper = static_cast<char>(letter >= L'a' ? letter - L'a' + 'A' : letter);
  std::string var = std::string("TAVRIN_DRIVE_") + upper;
  if (const char* v = std::getenv(var.c_str())) return v;  // set but empty: no such drive
  if (upper == 'C') return HomeFolder();
  if (upper == 'Z') return "/";
  return std::string();
}

static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string ToNativePath(const wchar_t* path) {
  if (!path) return std::string();
  std::wstring p(path);
  std::string prefix;
  size_t i = 0;
  bool letter = p.size() >= 2 && p[1] == L':' &&
                ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
  if (letter) {
    prefix = DriveFolder(p[0]);
    if (prefix.empty()) return std::string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    i = 2;
    // "C:photos" is relative to the drive's current folder, which is its root here.
    if (i < p.size() && !IsSeparator(p[i]) && prefix != "/") prefix.push_back('/');
  }
  std::wstring rest;
  for (; i < p.size(); ++i) {
    wchar_t c = IsSeparator(p[i]) ? L'/' : p[i];
    if (c == L'/' && !rest.empty() && rest.back() == L'/') continue;  // "C:\\x" is "C:\x"
    rest.push_back(c);
  }
  if (letter && prefix == "/" && !rest.empty() && rest[0] == L'/') rest.erase(0, 1);
  return prefix + ToUtf8(rest);
}

std::wstring BuildCommandLine(const std::vector<std::string>& args) {
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line.push_back(L' ');
    std::wstring a = FromUtf8(args[i]);
    bool quote = a.empty() || a.find_first_of(L" \t") != std::wstring::npos;
    if (quote) line.push_back(L'"');
    line += a;
    if (quote) line.push_back(L'"');
  }
  return line;
}

HINSTANCE ProgramInstance() {
  // Any fixed non-null value does; the address of a private object cannot clash with a pointer.
  static int instance;
  return reinterpret_cast<HINSTANCE>(&instance);
}

}  // namespace plat::kernel
