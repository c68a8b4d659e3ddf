// Fuzz target of the path translation. The first byte gives a length n and the next n bytes are a
// host name, which must come back byte for byte from its wide path. The rest spells a path text
// and a backup folder out of the names of a tree built to catch every translation that tells two
// calls apart (tests/support/same_file.h): a start, the backup folder, a trailing separator or
// not, then (separator, name) pairs, where a name past the list is raw bytes of the input. One
// trim entry's steps with that path must move, open and save one and the same file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz.h"
#include "platform/kernel/layer/paths.h"
#include "platform/win32.h"
#include "tests/support/same_file.h"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() { return n ? (--n, *p++) : 0; }
};

// A host name of those bytes: no '/' and no NUL in it, and not "." or "..".
std::string Name(Bytes& b, size_t length) {
  std::string name;
  for (size_t i = 0; i < length && b.n; ++i) {
    char c = char(b.Byte());
    name.push_back(c == '/' ? '\\' : c == '\0' ? '\x01' : c);
  }
  if (name.empty() || name == "." || name == "..") name += "x";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Start();
  static const std::string root = [] {
    std::string r = fuzz::Path("paths");
    mkdir(r.c_str(), 0755);
    setenv("TAVRIN_DRIVE_C", (r + "/c").c_str(), 1);
    return r;
  }();
  static support::SameFileTree tree(root);
  // Relative paths lie in the tree, but libFuzzer reads its inputs from where it was started.
  static const std::string started = [] {
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : "/");
  }();
  static const auto starts = support::SameFileStarts(root);
  static const auto folders = support::SameFileFolders(root);
  const auto& names = support::SameFileNames();
  const auto& seps = support::SameFileSeparators();

  Bytes b{data, size < 256 ? size : 256};
  std::string host = "/" + Name(b, b.Byte() % 32);
  host += "/" + Name(b, 1 + b.Byte() % 8);
  if (plat::kernel::HostPath(plat::kernel::WidePath(host).c_str()) != host) __builtin_trap();

  std::wstring path = starts[b.Byte() % starts.size()];
  const std::wstring& folder = folders[b.Byte() % folders.size()];
  uint8_t flags = b.Byte();
  for (int k = 0; b.n && k < 6; ++k) {
    uint8_t sep = b.Byte(), name = b.Byte();
    if (k) path += seps[sep % seps.size()];
    if (name < names.size()) path += names[name];
    else path += plat::kernel::WidePath(Name(b, 1 + name % 4));
  }
  if (flags & 1) path += seps[(flags >> 1) % seps.size()];
  if (chdir(tree.c().c_str()) != 0) __builtin_trap();
  std::string fault = tree.Check(path, folder);
  if (chdir(started.c_str()) != 0) __builtin_trap();
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    __builtin_trap();
  }
  return 0;
}
