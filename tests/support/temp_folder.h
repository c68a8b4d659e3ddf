// A fresh empty folder for one test, removed with all it holds when the object goes; and drive C:
// pointed at a folder of the test's own.
#pragma once

#include <string>

namespace support {

class TempFolder {
 public:
  TempFolder();  // under the system's temporary folder
  // Under parent: "/dev/shm" for another file system, "/tmp" for a short path.
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return dir_; }
  std::string Path(const std::string& name) const;  // dir/name
  // The same, as the layer's wide text for a UTF-8 name that holds nothing a Windows name cannot
  // (for any other, plat::kernel::WidePath).
  std::wstring WidePath(const std::string& name) const;

 private:
  std::string dir_;
};

// Drive C: is folder (TAVRIN_DRIVE_C) while the object lives.
class DriveC {
 public:
  explicit DriveC(const std::string& folder);
  ~DriveC();
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;
};

}  // namespace support
