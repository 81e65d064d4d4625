#pragma once

// HomeFreeTierState: the free tier and the trial on the home page. The free capabilities and
// upsell, the saved free service and its readiness, the traffic sample of a running free
// tunnel and its timer, the dismissals, the trial offer, and the add-server and split-exit
// bookkeeping of the free cards (free/).

#include <cstddef>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/pages/home/model/free_traffic_baseline.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeFreeTierState {
  std::optional<FreeVpnCapabilities> _freeCapabilities;
  ActiveServicePtr _savedFreeService;
  bool _hasSavedFreeService = false;
  bool _freeReady = false;
  std::optional<std::string> _domesticCountryCode;
  std::optional<FreeUpsell> _homeUpsellSource;
  std::optional<FreeUpsell> _homeUpsellRouted;
  FreeTrafficBaseline _freeTraffic;
  bool _freeSpeedCapDismissed = false;
  // Samples a running free tunnel's traffic every 5 s.
  std::optional<toolkit::async::Timer> _freeSampleTimer;
  std::optional<TrialOffer> _trialOffer;
  bool _trialDismissed = false;
  bool _openingTrial = false;
  // The purchase tab the last add-server flow was opened for.
  std::optional<PurchaseTab> _addServerFirstTab;
  std::optional<std::string> _lastSplitExitNotice;
  // The listener of the unavailable split exits.
  std::optional<std::size_t> _splitExitListener;

  // The free upsell says "suppress_upsell".
  bool _freeUpsellSuppressed() const;
  // The upsell the home cards show: prices only once the checkout route kept them.
  std::optional<FreeUpsell> _homeUpsell() const;

  // The list with the saved free service added last, when there is one and the list has no
  // free service of its own.
  ActiveServiceList _withSavedFreeService(const ActiveServiceList& services) const;
};

}  // namespace korvel::app
