// One start's font answer, for the kept answers' tests: prints whether this process started
// fontconfig ("fontconfig") or took the kept answer ("kept"), the face index and the file.
#include <cstdio>

#include "platform/gdi/src/font_answers.h"
#include "platform/gdi/testing.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  plat::gdi::FontFile f = plat::gdi::MatchFont(argv[1]);
  std::printf("%s %d %s\n", plat::gdi::testing::FontconfigConsulted() ? "fontconfig" : "kept",
              f.index, f.ok ? f.path.c_str() : "-");
  return 0;
}
