// The COM of the shell's folder picker: a per-thread initialisation count with its threading
// model, and the task allocator whose blocks callers free with CoTaskMemFree.
#include <cstdlib>

#include "platform/shell/shell.h"

namespace plat::shell {
namespace {
struct Apartment {
  int count = 0;
  DWORD model = 0;  // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED while count > 0
};
thread_local Apartment apartment;
}  // namespace

// For the picker: whether this thread's COM is initialised multithreaded.
bool ComMultithreaded() { return apartment.count > 0 && apartment.model == COINIT_MULTITHREADED; }
}  // namespace plat::shell

using plat::shell::apartment;

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (reserved) return E_INVALIDARG;
  DWORD model =
      (coInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (apartment.count == 0) {
    apartment.model = model;
    apartment.count = 1;
    return S_OK;
  }
  if (apartment.model != model) return RPC_E_CHANGED_MODE;  // not counted: no CoUninitialize
  ++apartment.count;
  return S_FALSE;
}

void WINAPI CoUninitialize(void) {
  if (apartment.count > 0) --apartment.count;
}

LPVOID WINAPI CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
