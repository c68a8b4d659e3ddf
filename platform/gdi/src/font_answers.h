// Which font file fontconfig names for a pattern, inside the GDI room (text.cpp asks, see
// font_answers.cpp).
#pragma once

#include <string>

namespace plat::gdi {

struct FontFile {
  std::string path;
  int index = 0;
  bool ok = false;
};

// fontconfig's answer for the pattern: kept for the process, and across processes on disk for as
// long as nothing it came from has changed.
FontFile MatchFont(const std::string& pattern);

}  // namespace plat::gdi
