#pragma once

// HomeConnectFlow: where the page's connect stands. The call and the native attempt it opened,
// the wait for the tunnel that follows and its watchdog, the queued reconnect, the free tier's
// one retry and the kill switch's refusal; the connect files (connection/connect/) write it,
// the other concerns read it to stay out of a running connect.

#include <optional>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

struct HomeConnectFlow {
  bool _connectCallRunning = false;
  bool _connectAttemptOpen = false;
  CurrencyTest _connectAttemptCurrent;
  bool _reconnectQueued = false;
  bool _watchdogRetried = false;
  bool _connectWaitRunning = false;
  int _connectWaitSeq = 0;
  CurrencyTest _connectWaitCurrent;
  std::optional<int> _watchdogStopWait;
  int _freshServicesReadSeq = 0;
  bool _freeRetryRunning = false;
  bool _killSwitchBlocked = false;
  int _servicesEpoch = 0;
};

}  // namespace korvel::app
