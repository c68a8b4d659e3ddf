// Paths and the command line: the one translation of the Windows paths the program builds into
// host paths, its reverse for host paths that become wide text, GetFullPathNameW's text, and how
// main's arguments become the one command-line string a Windows program is handed.
#include <pwd.h>
#include <cerrno>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"
#include "platform/kernel/src/paths_internal.h"

namespace plat::kernel {

static std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  }
  return std::string();
}

std::string DriveFolder(wchar_t letter) {
  if (letter >= L'a' && letter <= L'z') letter = wchar_t(letter - L'a' + L'A');
  if (letter < L'A' || letter > L'Z') return std::string();
  char upper = static_cast<char>(letter);
  std::string var = std::string("TAVRIN_DRIVE_") + upper;
  std::string folder;
  if (const char* v = std::getenv(var.c_str())) folder = v;  // set but empty: no such drive
  else if (upper == 'C') folder = HomeFolder();
  else if (upper == 'Z') folder = "/";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

static bool IsDriveLetter(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' &&
         ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

// False when there is none to be had (the folder was removed, say): a relative path then names
// nothing rather than a file at the root.
static bool CurrentFolder(std::string* cwd) {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) && buf[0] == '/') {
      *cwd = buf.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
}

// The part of the current folder below a drive's folder ("photos/trip", no slashes at either end):
// each drive remembers a current folder, and here that is the process's own where it lies inside
// the drive, else the drive's root (the platform's default for a drive never visited).
static bool DriveCurrentFolder(const std::string& driveFolder, std::string* below) {
  std::string cwd;
  if (!CurrentFolder(&cwd)) return false;
  below->clear();
  if (driveFolder == "/") *below = cwd.substr(1);
  else if (cwd.size() > driveFolder.size() &&
           cwd.compare(0, driveFolder.size(), driveFolder) == 0 && cwd[driveFolder.size()] == '/')
    *below = cwd.substr(driveFolder.size() + 1);
  return true;
}

// The characters besides '/' that a Windows name cannot hold: the control characters and
// <>:"\|?*. Inside a host name each is the private-use character U+F000 + its code, as POSIX
// layers on Windows map them, so no host name is ever split (a ':' would read as a drive, a '\'
// as a separator) and every name reaches the program whole.
static bool WindowsForbids(uint32_t c) {
  return (c >= 0x01 && c <= 0x1F) || c == '<' || c == '>' || c == ':' || c == '"' || c == '\\' ||
         c == '|' || c == '?' || c == '*';
}
static bool IsStandIn(uint32_t c) {
  return c >= 0xF000 && c <= 0xF07F && WindowsForbids(c - 0xF000);
}

uint32_t HeldCharacter(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  return IsStandIn(u) ? u - 0xF000 : u;
}

// Host bytes as wide text. A character a Windows name cannot hold is its stand-in only inside a
// host name (hostNames); bytes that are not well-formed UTF-8 are lone surrogates either way, and
// so is each byte of a stand-in's own encoding in a host name, which would otherwise read as the
// character it stands for.
static std::wstring Decode(const std::string& s, bool hostNames) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (hostNames && WindowsForbids(b)) {
      out.push_back(wchar_t(0xF000 + b));
      ++i;
      continue;
    }
    size_t at = i;
    uint32_t c;
    if (base::NextUtf8(s, &i, &c) && !(hostNames && IsStandIn(c))) {
      out.push_back(wchar_t(c));
      continue;
    }
    for (; at < i; ++at) out.push_back(wchar_t(0xDC00 + static_cast<unsigned char>(s[at])));
  }
  return out;
}

std::wstring WidePath(const std::string& hostPath) { return Decode(hostPath, true); }

// One name as the host spells it; false for a character that no host name holds.
static bool HostName(const std::wstring& name, std::string* out) {
  for (wchar_t ch : name) {
    uint32_t c = static_cast<uint32_t>(ch);
    if (IsStandIn(c)) out->push_back(static_cast<char>(c - 0xF000));
    else if (c >= 0xDC80 && c <= 0xDCFF) out->push_back(static_cast<char>(c - 0xDC00));
    else if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    else base::AppendUtf8(out, c);
  }
  return true;
}

namespace {

struct Part {
  std::wstring name;
  bool written;  // from the path's own text, not from a current folder
};

// A path taken apart: its drive (0 for the current drive Z:, the host's own paths), its names
// with "." and ".." resolved, and whether it ends in a separator.
struct Resolved {
  wchar_t drive = 0;
  std::vector<Part> parts;
  bool trailing = false;
};

// Appends the names of text; "." and empty names go, ".." takes the last name off (never above
// the root). A drive path's name ending in one period loses it ("a." is "a"); three or more
// periods are a name.
void AppendNames(const std::wstring& text, bool drive, bool written, std::vector<Part>* parts) {
  std::wstring name;
  auto flush = [&] {
    if (name.empty() || name == L".") {
    } else if (name == L"..") {
      if (!parts->empty()) parts->pop_back();
    } else {
      if (drive && written && name.size() >= 2 && name.back() == L'.' &&
          name[name.size() - 2] != L'.')
        name.pop_back();
      parts->push_back(Part{name, written});
    }
    name.clear();
  };
  for (wchar_t c : text) {
    if (IsSeparator(c)) flush();
    else name.push_back(c);
  }
  flush();
}

// The current folder's names: the host's, so only '/' separates them.
void AppendHostNames(const std::string& host, std::vector<Part>* parts) {
  std::wstring wide = WidePath(host);
  size_t start = 0;
  while (start <= wide.size()) {
    size_t end = wide.find(L'/', start);
    if (end == std::wstring::npos) end = wide.size();
    if (end > start) parts->push_back(Part{wide.substr(start, end - start), false});
    start = end + 1;
  }
}

bool Resolve(const wchar_t* path, Resolved* r) {
  if (!path || !*path) return false;
  std::wstring p(path);
  size_t i = 0;
  if (IsDriveLetter(p)) {
    r->drive = static_cast<wchar_t>(p[0] >= L'a' ? p[0] - L'a' + L'A' : p[0]);
    i = 2;
    if (i >= p.size() || !IsSeparator(p[i])) {
      std::string folder = DriveFolder(r->drive), below;
      if (!folder.empty()) {
        if (!DriveCurrentFolder(folder, &below)) return false;
        AppendHostNames(below, &r->parts);
      }
    }
  } else if (!IsSeparator(p[0])) {
    std::string cwd;
    if (!CurrentFolder(&cwd)) return false;
    AppendHostNames(cwd, &r->parts);
  }
  std::wstring rest = p.substr(i);
  r->trailing = !rest.empty() && IsSeparator(rest.back());
  AppendNames(rest, r->drive != 0, true, &r->parts);
  if (r->drive && !r->trailing) {
    // A drive path that does not end in a separator loses the trailing periods and blanks of its
    // last names (those it spells itself).
    while (!r->parts.empty() && r->parts.back().written) {
      std::wstring& last = r->parts.back().name;
      while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
      if (!last.empty()) break;
      r->parts.pop_back();
      r->trailing = true;
    }
  }
  if (r->parts.empty()) r->trailing = false;  // a root is only its separator
  // Every name must be one a host name can hold.
  std::string ignored;
  for (const Part& part : r->parts)
    if (!HostName(part.name, &ignored)) return false;
  return true;
}

}  // namespace

std::string HostPath(const wchar_t* path) {
  Resolved r;
  if (!Resolve(path, &r)) return std::string();
  std::string out;
  if (r.drive) {
    out = DriveFolder(r.drive);
    if (out.empty()) return std::string();
    if (out == "/") out.clear();
  }
  for (const Part& part : r.parts) {
    out.push_back('/');
    HostName(part.name, &out);
  }
  if (r.trailing || r.parts.empty()) out.push_back('/');
  return out;
}

std::wstring FullPathName(const wchar_t* path, size_t* filePart) {
  if (filePart) *filePart = std::wstring::npos;
  Resolved r;
  if (!Resolve(path, &r)) return std::wstring();
  // Drive paths are written the platform's way; paths on the current drive as this system writes
  // them, the way they arrive from outside.
  wchar_t sep = r.drive ? L'\\' : L'/';
  std::wstring out;
  if (r.drive) {
    out.push_back(r.drive);
    out.push_back(L':');
  }
  out.push_back(sep);
  for (size_t k = 0; k < r.parts.size(); ++k) {
    if (k) out.push_back(sep);
    if (k + 1 == r.parts.size() && !r.trailing && filePart) *filePart = out.size();
    out += r.parts[k].name;
  }
  if (r.trailing) out.push_back(sep);
  return out;
}

Asked TakeOptions(const std::vector<std::string>& argv, std::vector<std::string>* args) {
  args->clear();
  bool options = true;
  for (const std::string& a : argv) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--help") {
      return Asked::kHelp;
    } else if (options && a == "--version") {
      return Asked::kVersion;
    } else {
      args->push_back(a);
    }
  }
  return Asked::kRun;
}

std::wstring BuildCommandLine(const std::vector<std::string>& args) {
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line.push_back(L' ');
    std::wstring a = Decode(args[i], false);
    if (!IsDriveLetter(a)) a = WidePath(args[i]);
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
