// Runs the resource compiler on a script of the test's own, in a scratch folder, and hands back
// what it said and wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace rctest {

struct ToolRun {
  int exitCode = -1;
  std::string messages;  // standard error
  bool wroteOutput = false;
  std::string output;  // the generated .cpp
};

// script as t.rc, header (when given) as ids.h beside it.
inline ToolRun RunTool(const std::string& script, const std::string& header = "") {
  support::TempFolder dir;
  support::WriteBytes(dir.Path("t.rc"), script);
  if (!header.empty()) support::WriteBytes(dir.Path("ids.h"), header);
  std::string cmd = std::string(RCCOMPILE_PATH) + " " + dir.Path("t.rc") + " " +
                    dir.Path("out.cpp") + " 2>" + dir.Path("err.txt");
  ToolRun run;
  int status = std::system(cmd.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.messages = support::ReadText(dir.Path("err.txt"));
  run.wroteOutput = support::Exists(dir.Path("out.cpp"));
  run.output = support::ReadText(dir.Path("out.cpp"));
  return run;
}

}  // namespace rctest
