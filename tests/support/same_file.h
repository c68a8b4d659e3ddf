// "The move and the save reach the same file", checked from outside for any path text: a scratch
// tree whose names collide under every careless translation of a path (a name and the same name
// with a trailing period or blank, a backslash inside a name and the folder it would separate, a
// colon inside a name and the name after it, a byte that is not UTF-8, links that ".." would
// cross), and the steps one entry of a trim takes
// through the layer: the backup folder made, the file moved into it, looked for again at its
// path, the moved file opened, and a picture saved at the path. Watching the tree's entries
// (links not followed), the move must take one entry and put it in the backup folder, the open
// must read that entry's file, and the save must write exactly the entry the move emptied; a call
// that fails changes nothing. Shared by the layer's property test and the fuzz target.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/layer/paths.h"
#include "platform/win32.h"

namespace support {

class SameFileTree {
 public:
  // The tree goes in root (which must exist); drive C: must be root/c, and relative paths are
  // taken in the current folder, which the caller sets to root/c.
  explicit SameFileTree(const std::string& root) : root_(root) {
    Build();
    pristine_ = Snapshot();
  }

  const std::string& root() const { return root_; }
  std::string c() const { return root_ + "/c"; }

  // Runs one entry's steps with the path and the backup folder text; "" when every call agreed,
  // otherwise what went wrong. The tree is built afresh after any change.
  std::string Check(const std::wstring& path, const std::wstring& folder) {
    std::string fault = Steps(path, folder);
    if (Snapshot() != pristine_) {
      std::error_code ec;
      for (const char* top : {"c", "other"}) std::filesystem::remove_all(root_ + "/" + top, ec);
      Build();
    }
    return fault;
  }

 private:
  struct Entry {
    mode_t type = 0;
    ino_t ino = 0;
    std::string bytes;  // of a regular file; a link's target
    bool operator==(const Entry& o) const {
      return type == o.type && ino == o.ino && bytes == o.bytes;
    }
    bool operator!=(const Entry& o) const { return !(*this == o); }
  };
  using Tree = std::map<std::string, Entry>;

  // A 24-bit BMP, one row of width pixels: each file of the tree has a width of its own.
  static std::string Bmp(int width) {
    const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u, size = 54 + row;
    std::string b(size, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(width), 4), put(22, 1, 4);
    put(26, 1, 2), put(28, 24, 2), put(34, row, 4);
    for (int x = 0; x < width; ++x) b[54 + 3 * x] = char(40 * x);
    return b;
  }
  static int BmpWidth(const std::string& b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return -1;
    int32_t w;
    std::memcpy(&w, b.data() + 18, 4);
    return w;
  }

  void File(const std::string& rel, int width) {
    std::ofstream(root_ + "/" + rel, std::ios::binary) << Bmp(width);
  }

  void Build() {
    for (const char* d : {"c", "c/Vol.", "c/Vol", "c/x", "c/bk", "c/bk.", "other", "other/dir"})
      mkdir((root_ + "/" + d).c_str(), 0755);
    const char* files[] = {"c/a.jpg",    "c/Vol./a.jpg",       "c/Vol/a.jpg", "c/b.jpg.",
                           "c/b.jpg",    "c/b.jpg ",           "c/x\\b.jpg",  "c/x/b.jpg",
                           "c/\xFF.jpg", "c/\xEF\x81\x9C.jpg", "other/a.jpg", "other/dir/a.jpg",
                           "c/x:b.jpg",  "c/\xEF\x80\xBA.jpg"};
    int width = 1;
    for (const char* f : files) File(f, width++);
    if (symlink((root_ + "/other/dir").c_str(), (root_ + "/c/sub").c_str()) != 0) return;
    if (symlink((root_ + "/other").c_str(), (root_ + "/c/lnk").c_str()) != 0) return;
  }

  Tree Snapshot() const {
    Tree t;
    Walk("", &t);
    return t;
  }
  void Walk(const std::string& rel, Tree* t) const {
    DIR* d = opendir((root_ + rel).c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) {
      std::string r = rel + "/" + n, full = root_ + r;
      struct stat st;
      if (lstat(full.c_str(), &st) != 0) continue;
      Entry e{st.st_mode & S_IFMT, st.st_ino, {}};
      if (S_ISREG(st.st_mode)) {
        std::ifstream in(full, std::ios::binary);
        e.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n2 = readlink(full.c_str(), target, sizeof target);
        if (n2 > 0) e.bytes.assign(target, size_t(n2));
      }
      (*t)[r] = e;
      if (S_ISDIR(st.st_mode)) Walk(r, t);
    }
  }

  static bool Under(const std::string& path, const std::string& top) {
    return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                           path[top.size()] == '/');
  }

  // What left the tree and what came into it; entries in both must be unchanged.
  static std::string Diff(const Tree& before, const Tree& after, std::vector<std::string>* gone,
                          std::vector<std::string>* came) {
    for (const auto& [p, e] : before) {
      auto it = after.find(p);
      if (it == after.end()) gone->push_back(p);
      else if (it->second != e && !(e.type == S_IFDIR && it->second.type == S_IFDIR))
        return "an entry changed in place: " + p;
    }
    for (const auto& [p, e] : after)
      if (!before.count(p)) came->push_back(p);
    return std::string();
  }

  std::string Steps(const std::wstring& path, const std::wstring& folder) {
    const std::string label = " (" + plat::kernel::HostPath(path.c_str()) + ")";
    wchar_t backup[2 * MAX_PATH];
    StringCchPrintfW(backup, 2 * MAX_PATH, L"%s\\%s", folder.c_str(),
                     PathFindFileNameW(path.c_str()));
    // Only the tree is played with: a path whose ".." climbs out of it is left alone.
    if (!Under(plat::kernel::HostPath(path.c_str()), root_) ||
        !Under(plat::kernel::HostPath(backup), root_))
      return std::string();
    CreateDirectoryW(folder.c_str(), nullptr);
    const Tree start = Snapshot();
    const BOOL moved = MoveFileW(path.c_str(), backup);
    const Tree afterMove = Snapshot();
    std::vector<std::string> gone, came;
    if (std::string d = Diff(start, afterMove, &gone, &came); !d.empty())
      return "the move: " + d + label;
    if (!moved) return gone.empty() && came.empty() ? "" : "a failed move changed the tree" + label;
    if (gone.empty() && came.empty()) {
      // Moved onto itself: the file must still be found at its path.
      return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES
                 ? ""
                 : "the move changed nothing, yet the file is not found" + label;
    }
    // One entry (a folder with what it holds) left and came back under the backup folder, each
    // file the same inode.
    const std::string from = gone.front(), to = came.front();
    if (gone.size() != came.size()) return "the move took and made different entries" + label;
    for (size_t i = 0; i < gone.size(); ++i) {
      if (!Under(gone[i], from) || !Under(came[i], to) ||
          came[i].substr(to.size()) != gone[i].substr(from.size()) ||
          afterMove.at(came[i]) != start.at(gone[i]))
        return "the move took more than one entry: " + gone[i] + " -> " + came[i] + label;
    }
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return "after the move something is still found at the path" + label;
    // The open reads the file the move put there.
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::Status opened = Gdiplus::DllExports::GdipCreateBitmapFromFile(backup, &bitmap);
    const Entry& file = start.at(from);
    if (file.type != S_IFREG) {
      if (opened == Gdiplus::Ok) Gdiplus::DllExports::GdipDisposeImage(bitmap);
      return opened == Gdiplus::Ok
                 ? "a moved " + std::string(file.type == S_IFDIR ? "folder" : "link") +
                       " opened as an image" + label
                 : "";
    }
    if (opened != Gdiplus::Ok) return "the moved file does not open at the backup path" + label;
    UINT width = 0;
    Gdiplus::DllExports::GdipGetImageWidth(bitmap, &width);
    if (int(width) != BmpWidth(file.bytes)) {
      Gdiplus::DllExports::GdipDisposeImage(bitmap);
      return "the open read another file than the move took" + label;
    }
    // The save writes exactly the entry the move emptied.
    const CLSID jpeg = {0x557cf401,
                        0x1a04,
                        0x11d3,
                        {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    Gdiplus::Status saved =
        Gdiplus::DllExports::GdipSaveImageToFile(bitmap, path.c_str(), &jpeg, nullptr);
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
    const Tree afterSave = Snapshot();
    std::vector<std::string> gone2, came2;
    if (std::string d = Diff(afterMove, afterSave, &gone2, &came2); !d.empty())
      return "the save: " + d + label;
    if (saved != Gdiplus::Ok) return "the save failed" + label;
    if (!gone2.empty() || came2 != std::vector<std::string>{from} ||
        afterSave.at(from).type != S_IFREG)
      return "the save wrote " + (came2.empty() ? std::string("nothing") : came2.front()) +
             ", the move emptied " + from + label;
    return std::string();
  }

  std::string root_;
  Tree pristine_;
};

// The path texts the checks are made of: a start (a drive, the tree's host path in either
// spelling, or none: relative), then names and separators.
inline std::vector<std::wstring> SameFileStarts(const std::string& root) {
  std::wstring host = plat::kernel::WidePath(root + "/c");
  std::wstring z = L"Z:" + host;
  for (wchar_t& ch : z)
    if (ch == L'/') ch = L'\\';
  return {L"C:\\", L"C:", L"c:/", host + L"/", z + L"\\", L"", L"..\\c\\", host + L"/./"};
}
inline const std::vector<std::wstring>& SameFileNames() {
  static const std::vector<std::wstring> names = {L"a.jpg",
                                                  L"Vol.",
                                                  L"Vol",
                                                  L"b.jpg.",
                                                  L"b.jpg",
                                                  L"b.jpg ",
                                                  L"x\xF05C"
                                                  L"b.jpg",
                                                  L"x",
                                                  L"\xDCFF.jpg",
                                                  L"\xDCEF\xDC81\xDC9C.jpg",
                                                  L"\xF05C.jpg",
                                                  L"sub",
                                                  L"lnk",
                                                  L"..",
                                                  L".",
                                                  L"other",
                                                  L"dir",
                                                  L" ",
                                                  L"c",
                                                  L"bk",
                                                  L"bk.",
                                                  L"a.jpg. ",
                                                  L"Vol. ",
                                                  L"x\xF03A"
                                                  L"b.jpg",
                                                  L"\xDCEF\xDC80\xDCBA.jpg",
                                                  L"\xF03A.jpg",
                                                  L"x:b.jpg"};
  return names;
}
inline const std::vector<std::wstring>& SameFileSeparators() {
  static const std::vector<std::wstring> seps = {L"\\", L"/", L"\\\\"};
  return seps;
}
inline std::vector<std::wstring> SameFileFolders(const std::string& root) {
  std::wstring host = plat::kernel::WidePath(root + "/c");
  return {L"C:\\bk", L"C:\\bk.",          host + L"/bk", host + L"/bk.", host + L"/lnk/../bk",
          L"bk",     L"C:\\sub\\..\\bk\\"};
}

}  // namespace support
