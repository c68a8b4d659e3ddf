// The window core's door for assistive technology: what a window is to a screen reader (its role,
// name, states, value, text and entries), what such a reader may ask it to do, and the events
// that tell a listener something changed. Each control class, and a window of its own (a message
// box, the picker's tree), describes itself here, so a bridge to the desktop's accessibility bus
// reads windows only through this door and never reaches into a control.
//   Role State Item Description Request Describer DescribeClass DescribeWindow Describe Act
//   Event Listen ScreenRect TopLevelWindows
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::access {

enum class Role : uint8_t {
  Unknown,
  Window,  // a top-level window that is no dialog
  Dialog,
  Alert,  // a message box
  PushButton,
  Label,
  Entry,  // a one-line edit
  SpinButton,
  List,
  ListItem,
  ProgressBar,
  Image,
  Tree,
  TreeItem,
  Panel,
};

// States, as bits. The first ones a class gives; the window core adds the rest from the window
// itself.
enum State : uint32_t {
  kFocusable = 1u << 0,
  kEditable = 1u << 1,
  kReadOnly = 1u << 2,
  kDefault = 1u << 3,  // the default push button
  kSelectable = 1u << 4,
  kSelected = 1u << 5,
  kExpandable = 1u << 6,
  kExpanded = 1u << 7,
  kSingleLine = 1u << 8,
  kModal = 1u << 9,  // a top-level window whose owner waits for it (a box over the dialog)
  kEnabled = 1u << 10,
  kVisible = 1u << 11,
  kShowing = 1u << 12,  // it and every window around it visible, and not minimised
  kFocused = 1u << 13,
  kActive = 1u << 14,  // the active top-level window
  kIconified = 1u << 15,
};

// An entry of a list or a tree: no window of its own.
struct Item {
  std::wstring name;
  uint32_t states = 0;
  int level = 0;  // a tree's depth
  RECT rect{};    // in the window's client coordinates
};

struct Description {
  Role role = Role::Unknown;
  std::wstring name;          // the control's own text; the core takes the "&" marks out
  bool noPrefix = false;      // "&" is a character of the text (SS_NOPREFIX)
  bool namedByLabel = false;  // it has no text of its own: the core names it by its label
  HWND label = nullptr;       // the label that named it (set by the core)
  wchar_t mnemonic = 0;       // the letter after "&", lower case (set by the core)
  uint32_t states = 0;
  bool clickable = false;  // has the "click" action
  // A value (a spin, a progress bar).
  bool hasValue = false;
  double value = 0, minimum = 0, maximum = 0, step = 0;
  // Text a reader can read and, where editable, set: an edit's (with caret and selection) or a
  // label's.
  bool hasText = false;
  std::wstring text;
  int caret = 0, selStart = 0, selEnd = 0;
  // Entries (list items, tree items); an entry's action is "activate" when activatable.
  bool hasItems = false;
  std::vector<Item> items;
  bool activatable = false;
};

// What a reader may ask, as a user could: each goes through the messages a user's input makes.
struct Request {
  // Focus: as a click on a focusable control gives it the keyboard (the core does it for any).
  enum Kind { Click, SetText, SelectItem, ActivateItem, SetValue, Focus } kind = Click;
  int item = -1;
  std::wstring text;
  double value = 0;
  bool onlyCheck = false;  // only whether it would be taken now: nothing is done
};

// A class's or a window's part; a null member falls back to the class's, then to the core's.
struct Describer {
  void (*describe)(HWND, Description*);
  bool (*act)(HWND, const Request&);  // false: refused, nothing done
};

// Every window of the class (by name, as registered), or one window for its life.
void DescribeClass(const wchar_t* className, const Describer* d);
void DescribeWindow(HWND h, const Describer* d);

// For a bridge: the window's description (false: no such window), and a request carried out (false:
// refused). Act refuses what the user could not do now: a window hidden, disabled, or in a window
// that takes no input.
bool Describe(HWND h, Description* d);
bool Act(HWND h, const Request& r);

enum class Event {
  Shown,  // a window became visible (a top-level window: opened)
  Hidden,
  Destroyed,  // still a valid handle while the listener runs
  Focus,      // the keyboard focus moved to the window (null: to none)
  Activated,  // a top-level window became the active one
  Deactivated,
  Changed,  // what the window shows may have changed: its text, value, entries, states
};
// One listener, called on the window core's thread; null stops. Changed comes often: a listener
// notes it and looks later.
void Listen(void (*listener)(HWND, Event));

// The window rectangle (or a rectangle in its client coordinates) in the screen's pixels, as the
// display shows it: a window the system scales is as large as it is shown.
RECT ScreenRect(HWND h, const RECT* client = nullptr);

// The top-level windows, in the order they were made.
std::vector<HWND> TopLevelWindows();

}  // namespace plat::access
