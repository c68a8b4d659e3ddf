// The blocks behind drop handles (layer/drop.h), from the drop that makes one to the DragFinish
// that frees it.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/user/layer/drop.h"

namespace plat::user {
namespace {

struct Block {
  std::unique_ptr<DWORD[]> words;  // DWORD-aligned, as DROPFILES and the wide names want
  size_t size = 0;
};

// Never destroyed, so a drop finished during shutdown still finds the table.
std::unordered_map<HDROP, Block>& Drops() {
  static auto* drops = new std::unordered_map<HDROP, Block>();
  return *drops;
}

}  // namespace

HDROP MakeDrop(const std::vector<std::wstring>& paths, POINT pt, bool nonClient) {
  size_t chars = 1;  // the null after the last name
  for (const std::wstring& p : paths) chars += p.size() + 1;
  Block b;
  b.size = sizeof(DROPFILES) + chars * sizeof(wchar_t);
  b.words.reset(new DWORD[(b.size + sizeof(DWORD) - 1) / sizeof(DWORD)]());
  DROPFILES head{};
  head.pFiles = sizeof(DROPFILES);
  head.pt = pt;
  head.fNC = nonClient ? TRUE : FALSE;
  head.fWide = TRUE;
  BYTE* bytes = reinterpret_cast<BYTE*>(b.words.get());
  std::memcpy(bytes, &head, sizeof head);
  size_t at = sizeof(DROPFILES);
  for (const std::wstring& p : paths) {
    std::memcpy(bytes + at, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    at += (p.size() + 1) * sizeof(wchar_t);
  }
  // Handles are never reused, so a finished drop stays invalid.
  static uintptr_t next = 0x44520000;
  next += 16;
  HDROP h = reinterpret_cast<HDROP>(next);
  Drops()[h] = std::move(b);
  return h;
}

bool DropBlock(HDROP drop, const DROPFILES** block, size_t* size) {
  auto it = drop ? Drops().find(drop) : Drops().end();
  if (it == Drops().end()) return false;
  *block = reinterpret_cast<const DROPFILES*>(it->second.words.get());
  *size = it->second.size;
  return true;
}

void FreeDrop(HDROP drop) {
  if (drop) Drops().erase(drop);
}

}  // namespace plat::user
