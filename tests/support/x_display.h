// A virtual X display for the tests of real windows (the desktop and the SDL backend): an Xvfb of the test's own, and the pixels of its
// screen. Xlib stays inside x_display.cpp, so its macros never meet the platform's names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// True when an executable of this name is on the PATH.
bool OnPath(const char* tool);
// Runs a shell command and returns what it wrote to standard output; its exit status (-1 when it
// did not exit) goes to *status when asked for.
std::string Capture(const std::string& command, int* status = nullptr);

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  // Starts Xvfb at 96 dpi on a free display number; false with the reason when it cannot.
  bool Start(std::string* why);
  const std::string& name() const { return name_; }  // ":N", for DISPLAY

  // The screen's pixels in the rectangle, as 0x00RRGGBB rows top-down; empty when unreadable.
  std::vector<uint32_t> Read(int x, int y, int width, int height);

  // What the X server and a window manager say of the windows (named by their XIDs).
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  bool ManagerRuns();  // an EWMH window manager runs (its check window names itself)
  // Where a window is on the screen, and whether a manager has put it in a frame of its own.
  bool Placement(unsigned long xid, Box* onScreen, bool* framed);
  unsigned long KeyboardFocus();       // the window that has the keyboard; 0 for none
  void DropFocus();                    // nobody has it, as after the window that had it went
  void AskToClose(unsigned long xid);  // as the manager's close button asks (_NET_CLOSE_WINDOW)
  // The X server's resource database (RESOURCE_MANAGER on the root window) as the desktop's
  // settings or xrdb write it; an empty text takes it away.
  void SetResources(const std::string& text);

 private:
  pid_t server_ = -1;
  std::string name_;
  void* connection_ = nullptr;
};

// A started display for a suite that acts on it with xdotool, or null with the reason (Xvfb or
// xdotool missing, or Xvfb would not start); the caller owns it.
VirtualDisplay* StartVirtualDisplay(std::string* why);

// Openbox on a display, started and stopped with the object.
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager();
  // False with the reason when openbox is missing or does not take the display within 10 s.
  bool Start(VirtualDisplay* display, std::string* why);

 private:
  pid_t manager_ = -1;
};

}  // namespace support
