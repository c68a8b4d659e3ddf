// Inside the accessibility room: the connection to the accessibility bus, the objects it serves,
// and the events it sends.
#pragma once

#include <dbus/dbus.h>

#include <string>
#include <vector>

#include "platform/user/layer/access.h"
#include "platform/user/user.h"

namespace plat::a11y {

extern const char kRootPath[];      // the application: /org/a11y/atspi/accessible/root
extern const char kObjectPrefix[];  // every object's path begins with it

// An object of ours: the application, a window, or an entry (list item, tree item) of a window.
struct Object {
  enum Kind { None, Root, Window, Item } kind = None;
  HWND hwnd = nullptr;
  int item = -1;
};

// The connection (bridge.cpp).
DBusConnection* Bus();
const std::string& UniqueName();
void RegistryRoot(std::string* bus, std::string* path);  // the desktop our root hangs on
// A request carried out after the call that asked for it has been answered: a click may open a
// modal box, whose loop must not run inside the bus's dispatch.
void Later(HWND h, const access::Request& r);

// The objects (objects.cpp).
std::string PathOf(const Object& o);
Object Parse(const char* path);  // None unless it names one of ours that exists now
bool Exposed(HWND h);            // in the tree: a shown top-level window or inside one
std::vector<Object> Children(const Object& o);
Object ParentOf(const Object& o);
int IndexInParent(const Object& o);
DBusHandlerResult Handle(DBusConnection* c, DBusMessage* m);

// Events (events.cpp): what the window core told, turned into the protocol's signals when the
// bridge next looks.
void Noted(HWND h, access::Event e);
void SendEvents();
void LearnShown();  // the windows already shown when the bridge starts serving
void ForgetWindows();

// Message building shared by the files.
void AppendRef(DBusMessageIter* it, const Object& o);
void AppendRefTo(DBusMessageIter* it, const std::string& bus, const std::string& path);
std::string Utf8(const std::wstring& s);
std::wstring Wide(const char* s);

}  // namespace plat::a11y
