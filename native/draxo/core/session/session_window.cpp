// Receive window sizing. A flow's window starts at the selection's stream window and the
// session's at its base window; the node may have that much in flight, so at a long round
// trip the windows, not the path, would limit the flows. As TCP's receive-buffer
// auto-tuning does, the session measures what each flow's reader and all of its readers
// together take per round trip and, whenever that is at least half a window, grows the
// window to twice it: a flow's up to the selection's largest stream window, the session's
// up to the selected connection window, drawing what the session window grows by from the
// tunnel's receive budget. The session window is what bounds the bytes the node may have
// on the way, so however many flows grow, the tunnel holds at most the sessions' base
// windows and the budget. A budget running low keeps the session window to what its
// readers take, and windows whose readers stopped shrink back. The wire does not change:
// a larger window is a larger credit grant.
#include <algorithm>
#include <chrono>

#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

using std::chrono::seconds;

// A window whose readers took nothing for this long shrinks back to its start.
constexpr time::Duration kIdleShrink = seconds(1);
// The round trip is measured again (one ping) when the last answer is older than this.
constexpr time::Duration kRttRefresh = seconds(10);

}  // namespace

void Session::tuneLocked(Flow& flow, time::MonoTime now) {
  lastConsumedAt = now;
  const bool tcp = !flow.udp && !flow.terminal;
  if (tcp) flow.lastConsumedAt = now;
  const bool busy = consumed >= sessionWindowLocked() / 2 || (tcp && flow.consumed >= flow.window / 2);
  if (pingToken == 0 && busy && (rttSmooth == time::Duration::zero() || now - lastPongAt > kRttRefresh)) {
    startPingLocked(false);
  }
  const time::Duration rtt = rttSmooth;
  if (rtt <= time::Duration::zero()) return;
  if (tcp) tuneFlowLocked(flow, now, rtt);
  tuneSessionLocked(now, rtt);
}

void Session::tuneFlowLocked(Flow& flow, time::MonoTime now, time::Duration rtt) {
  const auto wanted = flow.meter.measure(flow.consumed, now, rtt);
  if (!wanted) return;
  const std::uint64_t largest = std::min(limits.MaxStreamWindow, limits.ConnectionWindow);
  const std::uint64_t window = std::min(*wanted, largest);
  if (window <= flow.window) return;
  flow.window = window;
  (void)grantFlowLocked(flow, now);
}

void Session::tuneSessionLocked(time::MonoTime now, time::Duration rtt) {
  const auto wanted = meter.measure(consumed, now, rtt);
  if (!wanted) return;
  const std::uint64_t current = sessionWindowLocked();
  const std::uint64_t window = std::min<std::uint64_t>(*wanted, limits.ConnectionWindow);
  if (window > current || (window < current && budget->tight())) resizeSessionLocked(window);
}

void Session::resizeSessionLocked(std::uint64_t window) {
  const std::uint64_t current = sessionWindowLocked();
  if (window < current) {
    // Credit already granted stays; the next grants are measured by the smaller window.
    const std::uint64_t back = std::min(current - std::max(window, sessionBase), sessionGrown);
    sessionGrown -= back;
    budget->giveBack(back);
    return;
  }
  const std::uint64_t taken = budget->take(window - current);
  if (taken == 0) return;
  sessionGrown += taken;
  if (guard) {
    flushGuardedCreditLocked(true);
  } else {
    (void)grantSessionLocked();
  }
}

void Session::shrinkIdleLocked(time::MonoTime now) {
  if (sessionGrown > 0 && now - lastConsumedAt >= kIdleShrink) resizeSessionLocked(sessionBase);
  for (const auto& [id, flow] : flows) {
    if (flow->window > limits.StreamWindow && now - flow->lastConsumedAt >= kIdleShrink) {
      flow->window = limits.StreamWindow;
    }
  }
}

}  // namespace korvel::core::draxo
