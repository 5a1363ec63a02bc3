// The message pump every waiting command runs, and the loop test for programs that
// run their own main loop.
#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/os/window.h"
#include "vexlor/core.h"

namespace vexlor {

namespace os = platform::os;

int PumpMessages() {
  CoreState& st = coreState();
  // Once a quit message is seen, the latch makes every later call return 1 without reading
  // messages again.
  if (st.quitLatched) return 1;
  os::Message m;
  while (os::peekMessage(m, true)) {
    if (m.message == os::msg::kQuit) {
      st.quitLatched = true;
      return 1;
    }
    os::translateMessage(m);
    os::dispatchMessage(m);
  }
  // SetAutoRefresh or SetIdleSleep(1) turns on the 1 ms sleep after each pump.
  if (st.sleepAfterPump) os::sleepMs(1);
  return 0;
}

void RunMediaUpdate() {
  const LinkTable& links = GetLinkTable();
  if (links.music.Update) links.music.Update();
  if (links.sound.Update) links.sound.Update();
  if (links.animation.Update) links.animation.Update();
}

int PumpAndRefresh() {
  const int result = PumpMessages();
  RunMediaUpdate();
  const CoreState& st = coreState();
  // The frame cycle runs here only with an active display under automatic refresh.
  if (st.displayActive && st.automaticRefresh) RunFrameCycle();
  return result;
}

bool KeepRunning() {
  if (coreState().quitRequested) {
    // The posted quit is latched by the next PumpMessages.
    os::postQuitMessage(0);
    return false;
  }
  return true;
}

void SetEscapeCell(int* cell) { coreState().escapeCell = cell; }

}  // namespace vexlor
