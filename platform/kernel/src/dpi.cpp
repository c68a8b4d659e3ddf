// The layer's DPI: the awareness of the one thread the layer runs its windows on, the display's DPI
// from the backend and the system DPI of the session (see dpi.h).
#include "platform/kernel/layer/dpi.h"

#include "platform/backend/layer/backend.h"
#include "platform/kernel/kernel.h"

namespace plat::dpi {
namespace {

// Per thread on the platform; the layer runs its windows on one thread, so one value serves, and a
// test can reset it from whichever thread the test runs on.
DPI_AWARENESS_CONTEXT threadContext = nullptr;  // none of its own yet
bool processSystemAware = false;
int systemDpi = 0;  // 0: the session has not begun
const int kDefaultDpi = 96;

intptr_t Value(DPI_AWARENESS_CONTEXT c) { return reinterpret_cast<intptr_t>(c); }

}  // namespace

DPI_AWARENESS_CONTEXT SetThreadContext(DPI_AWARENESS_CONTEXT context) {
  intptr_t v = Value(context);
  if (v > -1 || v < -5) return nullptr;
  DPI_AWARENESS_CONTEXT previous = ThreadContext();
  threadContext = context;
  return previous;
}

DPI_AWARENESS_CONTEXT ThreadContext() {
  if (threadContext) return threadContext;
  return processSystemAware ? DPI_AWARENESS_CONTEXT_SYSTEM_AWARE : DPI_AWARENESS_CONTEXT_UNAWARE;
}

void SetProcessSystemAware() { processSystemAware = true; }

void ResetAwareness() {
  threadContext = nullptr;
  processSystemAware = false;
}

Awareness ThreadAwareness() {
  switch (Value(ThreadContext())) {
    case -2: return Awareness::System;
    case -3: return Awareness::PerMonitor;
    case -4: return Awareness::PerMonitorV2;
    case -5: return Awareness::GdiScaled;
    default: return Awareness::Unaware;
  }
}

int DisplayDpi() {
  const backend::Backend* b = backend::Current();
  int d = b && b->Dpi ? b->Dpi(nullptr) : 0;
  return d > 0 ? d : kDefaultDpi;
}

int SystemDpi() {
  if (systemDpi == 0) BeginSession();
  return systemDpi;
}

void BeginSession() { systemDpi = DisplayDpi(); }

bool IsPerMonitor(Awareness a) {
  return a == Awareness::PerMonitor || a == Awareness::PerMonitorV2;
}

int DpiFor(Awareness a) {
  if (IsPerMonitor(a)) return DisplayDpi();
  if (a == Awareness::System) return SystemDpi();
  return kDefaultDpi;
}

int LogPixels() {
  Awareness a = ThreadAwareness();
  return a == Awareness::Unaware || a == Awareness::GdiScaled ? kDefaultDpi : SystemDpi();
}

}  // namespace plat::dpi
