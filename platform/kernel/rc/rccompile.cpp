// rccompile: compiles the DIALOG statements of an .rc file into classic binary dialog templates.
#include <cstdio>
int main() {
  std::fprintf(stderr, "rccompile: not built yet\n");
  return 1;
}
