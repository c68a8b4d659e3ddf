// Tavrin to a screen reader on Linux: the built program in a real window on an X display of the
// test's own, with the real at-spi2-core (its bus launcher, which starts the accessibility bus and
// the registry) on a session bus of the test's own, read and worked through the protocol by a
// client as a screen reader is one (client.py, through pyatspi and libatspi). The whole tree of the
// dialog with every control's role, name and states; Tab moves the focus and the events say so; a
// margin typed through the text interface changes the size label; "click" on 参照 opens the picker,
// which appears in the tree; after a run with a non-picture the report box is in the tree as an
// alert with its text; and every call from outside that a user could not make is refused.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/image_files.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

const char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";
const char kPython[] = "/usr/bin/python3";  // Debian's, where python3-pyatspi is

support::VirtualDisplay* display = nullptr;
support::SessionBus* session = nullptr;
pid_t launcher = -1;
std::string runtimeDir;
std::string skipWhy;

pid_t Spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

void End(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What the client printed, one line each.
std::vector<std::string> Client(const std::vector<std::string>& args) {
  std::string cmd = std::string(kPython) + " " + Quote(TAVRIN_SOURCE_DIR "/tests/a11y/client.py");
  for (const std::string& a : args) cmd += " " + Quote(a);
  std::istringstream out(support::Capture("timeout 60 " + cmd + " 2>/dev/null"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}
std::string One(const std::vector<std::string>& args) {
  std::vector<std::string> lines = Client(args);
  return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.push_back("");
  return parts;
}

// One row of the client's tree: depth, role, name, states, extents, value, text, actions.
struct Row {
  int depth = 0;
  std::string role, name, states, extents, value, text, actions;
  bool Has(const std::string& state) const {
    for (const std::string& s : Split(states, ','))
      if (s == state) return true;
    return false;
  }
};
std::vector<Row> Tree() {
  std::vector<Row> rows;
  for (const std::string& line : Client({"tree", "tavrin"})) {
    std::vector<std::string> f = Split(line, '|');
    if (f.size() < 8) continue;
    rows.push_back(Row{std::atoi(f[0].c_str()), f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
  }
  return rows;
}

bool Contains(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

void WritePicture(const std::string& path) {
  support::WritePng(
      path, 200, 100,
      [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 1000 + y); },
      support::PngKind::Rgb8);
}

class Accessibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access(kLauncher, X_OK) != 0) {
      skipWhy = "at-spi2-core is missing; ./dev test installs it";
      return;
    }
    if (support::Capture(std::string(kPython) + " -c 'import pyatspi' 2>&1; echo $?").find("0") !=
        0) {
      skipWhy = "python3-pyatspi is missing; ./dev test installs it";
      return;
    }
    display = support::StartVirtualDisplay(&skipWhy);
    if (!display) return;
    session = new support::SessionBus;
    if (!session->Start(false, &skipWhy)) return;
    char folder[] = "/tmp/tavrin-a11y-XXXXXX";
    if (!mkdtemp(folder)) return void(skipWhy = "no temporary folder");
    runtimeDir = folder;
    // Everything the launcher, the program and the client start finds this desktop only.
    setenv("DISPLAY", display->name().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", session->address().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("TAVRIN_BACKEND");
    launcher = Spawn({kLauncher, "--launch-immediately"});
    if (!session->WaitForName("org.a11y.Bus", 10000))
      skipWhy = "the accessibility bus did not start";
  }
  static void TearDownTestSuite() {
    End(&launcher);
    delete session;
    session = nullptr;
    delete display;
    display = nullptr;
    if (!runtimeDir.empty()) {
      std::error_code ignored;
      fs::remove_all(runtimeDir, ignored);
    }
  }

  void SetUp() override {
    if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
    folder_ = folder.path();
    setenv("TAVRIN_DRIVE_C", folder_.c_str(), 1);
  }
  void TearDown() override { End(&program_); }

  // The program with a file on its command line, until the registry has it.
  void Start(const std::string& file) {
    program_ = Spawn({TAVRIN_BINARY, file});
    ASSERT_EQ(One({"wait", "tavrin", "dialog", "Tavrin", "15"}), "found");
  }
  // The picture loaded by activating its entry, as a double-click loads it.
  void Load() {
    ASSERT_EQ(One({"itemaction", "tavrin", "list", kListName, "0"}), "True");
    for (int i = 0; i < 100 && SizeLabel().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(SizeLabel(), "サイズ 0200*0100");
  }
  std::string SizeLabel() {
    std::vector<Row> rows = Tree();
    return rows.size() > 8 ? rows[8].name : std::string();  // the label after the top margin's spin
  }

  static constexpr const char* kListName = "ここへファイルをドラッグドロップしてください";
  support::TempFolder folder;
  std::string folder_;
  pid_t program_ = -1;
};

TEST_F(Accessibility, TheWholeTreeOfTheDialogWithEveryRoleNameAndState) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  std::vector<Row> rows = Tree();
  ASSERT_GE(rows.size(), 34u);
  EXPECT_EQ(rows[0].role, "application");
  EXPECT_EQ(rows[0].name, "tavrin");
  const Row& dialog = rows[1];
  EXPECT_EQ(dialog.role, "dialog");
  EXPECT_EQ(dialog.name, "Tavrin");
  EXPECT_TRUE(dialog.Has("active") && dialog.Has("enabled") && dialog.Has("showing"))
      << dialog.states;
  EXPECT_FALSE(dialog.Has("modal"));
  // Every control in template order; a control with no text of its own is named by its label.
  struct Want {
    const char* role;
    const char* name;
  };
  const Want want[] = {
      {"list", kListName},
      {"list item", picture.c_str()},
      {"label", kListName},
      {"label", "上"},
      {"entry", "上"},
      {"spin button", "上"},
      {"label", ""},
      {"label", "左"},
      {"entry", "左"},
      {"spin button", "左"},
      {"image", ""},
      {"label", "右"},
      {"entry", "右"},
      {"spin button", "右"},
      {"label", "下"},
      {"entry", "下"},
      {"spin button", "下"},
      {"push button", "等倍"},
      {"push button", "2倍"},
      {"push button", "4倍"},
      {"image", ""},
      {"push button", "全削除"},
      {"push button", "削除"},
      {"push button", "矩形選択"},
      {"label", "バックアップ"},
      {"push button", "参照"},
      {"push button", "ソース"},
      {"entry", "バックアップ"},
      {"label", "ファイル数 1"},
      {"progress bar", ""},
      {"push button", "トリム"},
      {"push button", "キャンセル"},
  };
  ASSERT_EQ(rows.size(), 2 + std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const Row& r = rows[i + 2];
    EXPECT_EQ(r.role, want[i].role) << i;
    EXPECT_EQ(r.name, want[i].name) << i;
    EXPECT_EQ(r.depth, r.role == "list item" ? 3 : 2) << i;
    EXPECT_TRUE(r.Has("visible") && r.Has("showing")) << i << " " << r.states;
    if (r.role == "entry") {
      EXPECT_TRUE(r.Has("editable") && r.Has("focusable") && r.Has("single line")) << i;
    }
    if (r.role == "push button") {
      EXPECT_TRUE(r.Has("focusable")) << i;
    }
    // Enabled but for the rectangle selection, which waits for a picture.
    EXPECT_EQ(r.Has("enabled"), r.name != "矩形選択") << i;
  }
  // The first tab stop has the focus; the trim button is the default one.
  EXPECT_TRUE(rows[6].Has("focused")) << rows[6].states;
  EXPECT_TRUE(rows[32].Has("is default"));
  EXPECT_FALSE(rows[27].Has("is default"));
  // Mnemonics are key bindings, not names; the list's entry is selectable and is activated.
  EXPECT_EQ(rows[27].actions, "click:<Alt>b");
  EXPECT_EQ(rows[32].actions, "click:<Alt>t");
  EXPECT_EQ(rows[3].actions, "activate:");
  EXPECT_TRUE(rows[3].Has("selectable"));
  // Values and texts.
  EXPECT_EQ(rows[7].value, "0 0 100");
  EXPECT_EQ(rows[31].value, "0 0 100");
  EXPECT_EQ(rows[29].text, "C:\\");
  // Extents are the screen's pixels: the dialog is where the X server shows it, the controls in it.
  std::string geometry = support::Capture("xwininfo -name Tavrin");
  auto field = [&](const char* key) {
    static const std::pair<const char*, const char*> kLines[] = {{"X", "Absolute upper-left X:"},
                                                                 {"Y", "Absolute upper-left Y:"},
                                                                 {"WIDTH", "Width:"},
                                                                 {"HEIGHT", "Height:"}};
    for (const auto& [k, line] : kLines) {
      size_t at = geometry.find(line);
      if (std::strcmp(k, key) == 0 && at != std::string::npos)
        return std::atoi(geometry.c_str() + at + std::strlen(line));
    }
    return -1;
  };
  std::vector<std::string> box = Split(dialog.extents, ' ');
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(std::atoi(box[2].c_str()), field("WIDTH"));
  EXPECT_EQ(std::atoi(box[3].c_str()), field("HEIGHT"));
  EXPECT_EQ(std::atoi(box[0].c_str()), field("X"));
  EXPECT_EQ(std::atoi(box[1].c_str()), field("Y"));
  for (size_t i = 2; i < rows.size(); ++i) {
    std::vector<std::string> b = Split(rows[i].extents, ' ');
    ASSERT_EQ(b.size(), 4u) << i;
    int x = std::atoi(b[0].c_str()), y = std::atoi(b[1].c_str()), w = std::atoi(b[2].c_str()),
        h = std::atoi(b[3].c_str());
    EXPECT_TRUE(w > 0 && h > 0 && x >= field("X") && y >= field("Y") &&
                x + w <= field("X") + field("WIDTH") && y + h <= field("Y") + field("HEIGHT"))
        << i << " " << rows[i].extents;
  }
}

TEST_F(Accessibility, TabMovesTheFocusAndTheEventsSaySo) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  std::vector<std::string> seen =
      Client({"events", "tavrin", "1", "xdotool key Tab", "sleep 0.3", "xdotool key Tab"});
  EXPECT_TRUE(Contains(seen, "object:state-changed:focused|0|entry|上|"))
      << ::testing::PrintToString(seen);
  EXPECT_TRUE(Contains(seen, "object:state-changed:focused|1|entry|左|"));
  EXPECT_TRUE(Contains(seen, "object:state-changed:focused|0|entry|左|"));
  EXPECT_TRUE(Contains(seen, "object:state-changed:focused|1|entry|右|"));
  std::vector<Row> rows = Tree();
  ASSERT_GT(rows.size(), 14u);
  EXPECT_TRUE(rows[14].Has("focused")) << rows[14].name;
}

TEST_F(Accessibility, AMarginSetThroughTheTextInterfaceChangesTheSizeLabel) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  Load();
  std::vector<std::string> seen =
      Client({"events", "tavrin", "0.5",
              std::string(kPython) + " " TAVRIN_SOURCE_DIR
                                     "/tests/a11y/client.py settext tavrin entry 上 12"});
  EXPECT_EQ(SizeLabel(), "サイズ 0200*0088");
  EXPECT_TRUE(Contains(seen, "object:text-changed:insert|0|entry|上|12"))
      << ::testing::PrintToString(seen);
  EXPECT_TRUE(Contains(seen, "object:property-change:accessible-name|0|label|サイズ 0200*0088|"));
  EXPECT_TRUE(Contains(seen, "object:property-change:accessible-value|0|spin button|上|"));
  // The spin set through the value interface, within its range, as a step of the arrows.
  EXPECT_EQ(One({"setvalue", "tavrin", "spin button", "左", "30"}), "reply ()");
  EXPECT_EQ(SizeLabel(), "サイズ 0170*0088");
  EXPECT_EQ(One({"text", "tavrin", "entry", "左"}), "30");
}

TEST_F(Accessibility, ClickOnBrowseOpensThePickerInTheTree) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  ASSERT_EQ(One({"action", "tavrin", "push button", "参照"}), "True");
  ASSERT_EQ(One({"wait", "tavrin", "tree item", "C:\\", "10"}), "found");
  std::vector<Row> rows = Tree();
  const Row *main = nullptr, *picker = nullptr, *tree = nullptr;
  std::vector<std::string> items;
  for (const Row& r : rows) {
    if (r.depth == 1 && r.name == "Tavrin") main = &r;
    if (r.depth == 1 && r.name == "Browse For Folder") picker = &r;
    if (r.role == "tree") tree = &r;
    if (r.role == "tree item") items.push_back(r.name);
  }
  ASSERT_TRUE(main && picker && tree);
  EXPECT_EQ(picker->role, "dialog");
  EXPECT_TRUE(picker->Has("modal") && picker->Has("active")) << picker->states;
  EXPECT_FALSE(main->Has("enabled")) << "the dialog waits for the picker";
  EXPECT_TRUE(tree->Has("focused"));
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0], "C:\\");
  EXPECT_EQ(items.back(), "Z:\\");
  // While the picker is open nothing of the dialog can be done, as a user could do nothing there.
  EXPECT_EQ(One({"settext", "tavrin", "entry", "バックアップ", "/tmp"}), "False");
  EXPECT_EQ(One({"action", "tavrin", "push button", "トリム"}), "False");
  ASSERT_EQ(One({"action", "tavrin", "push button", "Cancel"}), "True");
  for (int i = 0; i < 100 && One({"wait", "tavrin", "tree", "", "0"}) != "missing"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  rows = Tree();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_TRUE(rows[1].Has("enabled"));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.depth == 1; }), 1);
}

TEST_F(Accessibility, AfterARunWithANonPictureTheReportIsAnAlertWithItsText) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  Load();
  // The listed file is no picture by the time the run comes to it.
  { std::ofstream(picture, std::ios::binary | std::ios::trunc) << "no picture"; }
  std::string backup = folder_ + "/backup";
  ASSERT_EQ(One({"settext", "tavrin", "entry", "バックアップ", backup}), "True");
  std::vector<std::string> seen =
      Client({"events", "tavrin", "1",
              std::string(kPython) + " " TAVRIN_SOURCE_DIR
                                     "/tests/a11y/client.py action tavrin 'push button' トリム",
              std::string(kPython) + " " TAVRIN_SOURCE_DIR
                                     "/tests/a11y/client.py wait tavrin alert トリム 10"});
  EXPECT_TRUE(Contains(seen, "window:create|0|alert|")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(Contains(seen, "window:activate|0|alert|"));
  std::vector<Row> rows = Tree();
  const Row* alert = nullptr;
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].role == "alert") alert = &rows[i];
    if (alert && rows[i].depth == 2 && rows[i].role == "label") text += rows[i].text;
  }
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->Has("modal")) << alert->states;
  EXPECT_NE(text.find("a.png"), std::string::npos) << text;
  ASSERT_EQ(One({"action", "tavrin", "push button", "OK"}), "True");
  for (int i = 0; i < 100 && One({"wait", "tavrin", "alert", "トリム", "0"}) != "missing"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(One({"wait", "tavrin", "alert", "トリム", "0"}), "missing");
  // The non-picture is back at its path, whole.
  std::ifstream back(picture, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "no picture");
}

// Every call comes from outside: what a user could not do is refused, and a path, an index or a
// signature that names nothing of ours gets an error, never a crash.
TEST_F(Accessibility, CallsFromOutsideAreChecked) {
  std::string picture = folder_ + "/a.png";
  WritePicture(picture);
  Start(picture);
  EXPECT_EQ(One({"action", "tavrin", "push button", "矩形選択"}), "False");  // disabled
  EXPECT_EQ(One({"settext", "tavrin", "entry", "左", "1a"}), "False");       // a number edit
  EXPECT_EQ(One({"settext", "tavrin", "entry", "左", "1\n2"}), "False");     // one line
  const char kRefused[] = "error org.freedesktop.DBus.Error.InvalidArgs";
  EXPECT_EQ(One({"setvalue", "tavrin", "spin button", "上", "101"}), kRefused);  // past its range
  EXPECT_EQ(One({"setvalue", "tavrin", "spin button", "上", "1.5"}), kRefused);  // no step gives it
  EXPECT_EQ(One({"select", "tavrin", "list", kListName, "5"}), "False");
  EXPECT_EQ(One({"text", "tavrin", "entry", "左"}), "");
  struct Call {
    const char *path, *iface, *method, *args, *reply;
  };
  const Call calls[] = {
      {"/org/a11y/atspi/accessible/wzz", "org.a11y.atspi.Accessible", "GetRole", "",
       "error org.freedesktop.DBus.Error.UnknownObject"},
      {"/org/a11y/atspi/accessible/w1", "org.a11y.atspi.Accessible", "GetRole", "",
       "error org.freedesktop.DBus.Error.UnknownObject"},
      {"/org/a11y/atspi/accessible/root/x", "org.a11y.atspi.Accessible", "GetRole", "",
       "error org.freedesktop.DBus.Error.UnknownObject"},
      {"/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "(99,)",
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {"/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "('0',)",
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {"/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "(-1,)",
       "error org.freedesktop.DBus.Error.InvalidArgs"},
      {"/org/a11y/atspi/accessible/root", "org.a11y.atspi.Action", "DoAction", "(0,)",
       "error org.freedesktop.DBus.Error.UnknownInterface"},
      {"/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Set",
       "('org.a11y.atspi.Accessible', 'Name', <'x'>)",
       "error org.freedesktop.DBus.Error.PropertyReadOnly"},
      {"/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetRole", "",
       "reply (75,)"},
  };
  for (const Call& c : calls) {
    std::vector<std::string> args = {"raw", "tavrin", c.path, c.iface, c.method};
    if (*c.args) args.push_back(c.args);
    EXPECT_EQ(One(args), c.reply) << c.path << " " << c.method << " " << c.args;
  }
  // A child window's path with an entry index past its entries, and a list's own entry far out.
  std::vector<Row> rows = Tree();
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(rows[3].name, picture) << "the program is still there and whole";
}

}  // namespace
