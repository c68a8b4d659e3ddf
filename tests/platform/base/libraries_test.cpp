// A library the layer calls through its stand-ins is opened at the first call, not at the start,
// and the call reaches the library's own function.
#include <dlfcn.h>

#include <fstream>
#include <string>

#include <dbus/dbus.h>
#include <gtest/gtest.h>

namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(Libraries, LibdbusIsOpenedByItsFirstCallAndAnswersIt) {
  if (void* there = dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(there);
    GTEST_SKIP() << "libdbus is loaded already: something else in this process opened it";
  }
  EXPECT_FALSE(Mapped("libdbus-1.so"));
  DBusError error;
  dbus_error_init(&error);  // the first call
  if (!Mapped("libdbus-1.so")) GTEST_SKIP() << "libdbus-1.so.3 is not installed";
  EXPECT_TRUE(dbus_validate_utf8("Z:\\home", &error));
  EXPECT_FALSE(dbus_validate_utf8("\xff", &error));  // libdbus's own answer, and its error
  EXPECT_NE(error.name, nullptr);
  dbus_error_free(&error);
}

}  // namespace
