// The message queue of the one thread: sent messages call the procedure at once, posted messages
// queue, and GetMessageW hands out posted messages, then input, then WM_QUIT, then WM_PAINT, then
// WM_TIMER, as the platform orders them. When nothing is left it presents every changed top-level
// buffer, runs the idle hooks (what the rooms keep for their next piece of work goes), and waits
// for the backend.
#include <algorithm>

#include "platform/base/layer/idle.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {
std::deque<MSG> posted;
bool quitPending = false;
int quitCode = 0;
int callDepth = 0;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};
std::vector<Timer> timers;
UINT_PTR nextTimerId = 1;

}  // namespace
bool MsgMatches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}
namespace {
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  return MsgMatches(m, filter, min, max);
}

bool Peek(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  for (auto it = posted.begin(); it != posted.end(); ++it)
    if (Matches(*it, filter, min, max)) {
      *out = *it;
      if (remove) posted.erase(it);
      return true;
    }
  if (NextInput(filter, min, max, out, remove)) return true;
  if (quitPending) {
    *out = MSG{nullptr, WM_QUIT, (WPARAM)quitCode, 0, Now(), {0, 0}};
    if (remove) quitPending = false;
    return true;
  }
  if ((min == 0 && max == 0) || (WM_PAINT >= min && WM_PAINT <= max))
    if (FindPaintWindow(filter, out)) return true;
  if ((min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max))
    if (NextTimer(filter, out)) return true;
  return false;
}
}  // namespace

LRESULT Send(Wnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || w->dead || !w->proc) return 0;
  ++callDepth;
  HWND h = w->hwnd;
  LRESULT r = w->proc(h, msg, wp, lp);
  --callDepth;
  MessageHandled(h, msg);
  return r;
}

DWORD Now() {
  auto* b = plat::user::Display();
  return b && b->TickCount ? b->TickCount() : 0;
}

bool NextTimer(HWND filter, MSG* msg) {
  DWORD now = Now();
  for (Timer& t : timers) {
    if ((int32_t)(now - t.due) < 0) continue;
    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
    if (!Matches(m, filter, 0, 0)) continue;
    t.due = now + t.elapse;
    *msg = m;
    return true;
  }
  return false;
}

int NextTimerDelay() {
  if (timers.empty()) return -1;
  DWORD now = Now();
  int best = -1;
  for (const Timer& t : timers) {
    int d = std::max<int32_t>(0, (int32_t)(t.due - now));
    if (best < 0 || d < best) best = d;
  }
  return best;
}

void ResetMessages() {
  posted.clear();
  quitPending = false;
  quitCode = 0;
  timers.clear();
  nextTimerId = 1;
}

}  // namespace plat::user

using namespace plat::user;

LRESULT WINAPI SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return Send(FromHandle(h), msg, wp, lp);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(h, msg, wp, lp);
}

BOOL WINAPI PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h && !FromHandle(h)) return FALSE;
  POINT pt;
  GetCursorPos(&pt);
  posted.push_back(MSG{h, msg, wp, lp, Now(), pt});
  return TRUE;
}

void WINAPI PostQuitMessage(int code) {
  quitPending = true;
  quitCode = code;
}

// Input that has arrived is taken into the queue first, as the platform moves it from the system's
// queue; with PM_NOREMOVE it stays there, so a handler that only looks dispatches nothing.
BOOL WINAPI PeekMessageW(LPMSG msg, HWND h, UINT min, UINT max, UINT flags) {
  if (!msg) return FALSE;
  auto* b = plat::user::Display();
  if (b && b->PollEvents) b->PollEvents();
  if (!Peek(msg, h, min, max, (flags & PM_REMOVE) != 0)) return FALSE;
  return TRUE;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND h, UINT min, UINT max) {
  if (!msg) return -1;
  if (callDepth == 0) FreeDeadWindows();
  for (;;) {
    if (Peek(msg, h, min, max, true)) {
      return msg->message == WM_QUIT ? 0 : 1;
    }
    PresentAll();
    // What the rooms keep for their next piece of work goes while the program waits.
    plat::base::RunIdleHooks();
    ServeWatches();
    // A source may have posted or sent something, or shown a window of its own.
    if (Peek(msg, h, min, max, true)) return msg->message == WM_QUIT ? 0 : 1;
    PresentAll();
    auto* b = plat::user::Display();
    if (!b) {  // nothing can ever arrive: end the loop rather than wait forever
      *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
      return 0;
    }
    b->WaitEvents(NextTimerDelay());
  }
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  Wnd* w = FromHandle(msg->hwnd);
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    unsigned before = w->validations;
    LRESULT r = Send(w, WM_PAINT, 0, 0);
    // A procedure that neither painted nor validated would be asked again forever; the
    // platform's loop spins too, but here it would keep the script from ever running.
    if (FromHandle(msg->hwnd) && w->validations == before) ValidateRect(msg->hwnd, nullptr);
    return r;
  }
  return Send(w, msg->message, msg->wParam, msg->lParam);
}

UINT WINAPI GetDoubleClickTime(void) { return 500; }

UINT_PTR WINAPI SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (h && !FromHandle(h)) return 0;
  elapse = std::max<UINT>(elapse, 10);  // USER_TIMER_MINIMUM
  if (!h) id = nextTimerId++;
  for (auto& t : timers)
    if (t.hwnd == h && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = Now() + elapse;
      return h ? 1 : id;
    }
  timers.push_back(Timer{h, id, elapse, proc, Now() + elapse});
  return h ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND h, UINT_PTR id) {
  auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const auto& t) { return t.hwnd == h && t.id == id; }),
               timers.end());
  return timers.size() != before;
}

namespace plat::user {
void KillWindowTimers(HWND h) {
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const auto& t) { return t.hwnd == h; }),
               timers.end());
}
}  // namespace plat::user
