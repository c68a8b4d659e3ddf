// Driver steps for the shell's folder picker: find it, read its tree, and open folders in it with
// the mouse the way a person does.
#include "platform/testing/driver.h"

#include <string>
#include <vector>

#include "platform/shell/testing.h"

namespace plat::testing {
namespace {

HWND Tree() { return GetDlgItem(FolderPicker(), plat::shell::kFolderPickerTree); }

// A line's folder name: the indentation (four blanks a level) and the mark ("+ ", "- ", or
// blanks for a folder with nothing to open) taken off.
std::wstring NameOfLine(const std::wstring& line, int* depth, bool* open) {
  size_t blanks = line.find_first_not_of(L' ');
  if (blanks == std::wstring::npos) return std::wstring();
  *depth = int(blanks / 4);
  *open = line[blanks] == L'-';
  if ((line[blanks] == L'+' || line[blanks] == L'-') && blanks + 1 < line.size() &&
      line[blanks + 1] == L' ')
    return line.substr(blanks + 2);
  return line.substr(blanks);
}

int FindLine(const std::wstring& name, int depth, bool* open) {
  std::vector<std::wstring> lines = FolderPickerLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    int d = -1;
    if (NameOfLine(lines[i], &d, open) == name && d == depth) return int(i);
  }
  return -1;
}

// Brings the line into view (as the scroll bar would) and presses on it, past its mark.
void PressLine(int index, bool twice) {
  HWND tree = Tree();
  if (!tree || index < 0) return;
  SendMessageW(tree, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
  RECT r{};
  SendMessageW(tree, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  if (twice) DoubleClick(tree, x, y);
  else Click(tree, x, y);
}

}  // namespace

HWND FolderPicker() {
  for (HWND h : TopLevelWindows())
    if (plat::shell::IsFolderPicker(h)) return h;
  return nullptr;
}

std::vector<std::wstring> FolderPickerLines() {
  HWND tree = Tree();
  return tree ? ListLines(tree) : std::vector<std::wstring>{};
}

std::wstring FolderPickerSelection() { return plat::shell::FolderPickerSelection(FolderPicker()); }

std::vector<Step> PickFolderSteps(const std::wstring& path) {
  std::wstring root = L"Z:\\", rest = path;
  if (path.size() >= 3 && path[1] == L':') {
    root = std::wstring{path[0], L':', L'\\'};
    rest = path.substr(3);
  } else if (!path.empty() && (path[0] == L'/' || path[0] == L'\\')) {
    rest = path.substr(1);
  }
  std::vector<std::wstring> names{root};
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = rest.size();
    if (end > start) names.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  std::vector<Step> steps;
  for (size_t depth = 0; depth < names.size(); ++depth) {
    std::wstring name = names[depth];
    bool last = depth + 1 == names.size();
    // A double-click opens a closed folder (and would close an open one).
    steps.push_back([name, depth, last] {
      bool open = false;
      int line = FindLine(name, int(depth), &open);
      PressLine(line, !last && !open);
    });
  }
  return steps;
}

}  // namespace plat::testing
