// Files as bytes, for tests and the corpus generator: read whole, written whole (replacing what
// was there), asked for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace support {

std::vector<uint8_t> ReadBytes(const std::string& path);  // empty when unreadable
std::string ReadText(const std::string& path);            // the same bytes, as a string
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteBytes(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
// Every regular file below root, by its path relative to root, with its bytes; links are not
// followed.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const std::string& root);

}  // namespace support
