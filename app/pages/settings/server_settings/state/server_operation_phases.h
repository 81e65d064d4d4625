#pragma once

// The phases of the server operations that the server settings page shows.
//
// RedeployPhase: a confirmed quick redeploy clears it; accepted by the backend it is
// `applying`; the run's last step makes it `finished` (the apply was confirmed) or
// `timedOut` (not confirmed within the poll budget).
//
// RestartUi: the restart status line (key "restart-vpn-status"); none, then starting (the
// page's own flag), then running or slow, then done, failed or rebootFailed; a refusal shows
// tooSoon (with a countdown when the backend gave seconds) or one of the refusal statuses.

namespace korvel::app {

enum class RedeployPhase { applying, finished, timedOut };

enum class RestartUi {
  running,
  slow,
  done,
  failed,
  rebootFailed,
  tooSoon,
  otherOperation,
  notReady,
  unavailable,
  unreachable,
};

// The restart status's translation key (tooSoon: the key without a countdown).
const char* restartUiTextKey(RestartUi status);

}  // namespace korvel::app
