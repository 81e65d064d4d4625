#pragma once

// HomeConnectionReactions: the page's side of outside signals. Where the app is (background,
// inactive, back from the background), the wake timer after a network change, the 20 s network
// check an accepted event began and the listeners of those signals
// (connection/home_network_reactions.cpp, home_app_lifecycle.cpp).

#include <memory>
#include <optional>
#include <vector>

#include "app/services/quality/tunnel/tunnel_network_check.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeConnectionReactions {
  std::optional<toolkit::async::Timer> _networkWakeTimer;
  std::shared_ptr<TunnelNetworkCheck> _tunnelNetworkCheck;
  int _networkCheckSeq = 0;
  std::vector<toolkit::async::ListenerHandle> _connectionReactionListeners;
  bool _wasBackgrounded = false;
  bool _appInBackground = false;
  bool _appInactive = false;
};

}  // namespace korvel::app
