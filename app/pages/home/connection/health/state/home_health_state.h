#pragma once

// HomeHealthState: the connected tunnel's health on the home page. The health watchdog, its
// notice (the snack bar, its timer, the notice a running recovery shows again), the offline
// spare, the reader of the device's interfaces, the recovery flag, the connection check's
// sequence and the trouble-shooter's VPN-off window (connection/health/, connection/autofix/).

#include <functional>
#include <memory>
#include <optional>

#include "app/pages/home/model/home_autofix_owner.h"
#include "app/pages/home/model/home_autofix_window.h"
#include "app/services/network_events/draxo_network_fingerprint.h"
#include "app/services/quality/tunnel/offline_spare_clock.h"
#include "app/services/quality/tunnel/tunnel_health_watchdog.h"
#include "app/services/quality/tunnel/tunnel_network_check.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {

struct HomeHealthState {
  std::unique_ptr<TunnelHealthWatchdog> _tunnelHealth;
  std::optional<toolkit::async::Future<toolkit::ui::SnackBarClosedReason>> _tunnelHealthSnackBar;
  std::optional<toolkit::async::Timer> _tunnelHealthSnackTimer;
  std::optional<OfflineSpareClock> _offlineSpare;
  // Reads the machine's interfaces for the device network (a setting for tests: none reads the system's).
  DraxoNetworkFingerprint::Lister _deviceInterfaces;
  // Shows the running recovery's notice again once its own connect began (the page's stop and
  // connect remove the tunnel-health notice).
  std::function<void()> _recoveryNotice;
  bool _tunnelHealthInRecovery = false;
  // The network check the next health check verifies: it takes the check's snapshot right
  // after the inspection and finishes it with its verdict and action.
  std::shared_ptr<TunnelNetworkCheck> _verifyingNetworkCheck;
  int _connectionCheckSeq = 0;
  HomeAutofixOffWindowPtr _autofixOffWindow;
  // The trouble-shooter card had a reason at the trigger's last change: when a later change
  // takes it away, the tunnel-health message about it goes too.
  bool _autofixReasonAtLastChange = false;
  // The trouble-shooter's page is shown: a second opening (a double press, or the card
  // pressed again while the page slides in) is refused.
  bool _autofixPageShown = false;

  // The trouble-shooter's VPN-off window is open for that owner.
  bool _autofixWindowOpen(const HomeAutofixOwner& owner) const;
};

}  // namespace korvel::app
