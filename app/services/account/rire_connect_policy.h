#pragma once

// RireConnectPolicy: the server's switches for the outside-client connect offer, set from
// the account info for the account revision the reply was asked for. A reply for an
// earlier revision is ignored.
//
//   RireConnectPolicy::instance().applyServerPolicy(info.allowsGatewayCheckout(),
//       info.rireConnectEnabled(), info.rireMultiRouteX2Enabled(), revision);
//   if (RireConnectPolicy::instance().isEnabled()) ...
//   RireConnectPolicy::instance().serverEnabled().addListener(redraw);

#include <optional>

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class RireConnectPolicy {
 public:
  static RireConnectPolicy& instance();

  // Both on until the server says otherwise.
  toolkit::async::ValueNotifier<bool>& serverEnabled() { return _serverEnabled; }
  toolkit::async::ValueNotifier<bool>& multiRouteX2Enabled() { return _multiRouteX2Enabled; }
  // Raised by one whenever an apply changed anything.
  toolkit::async::ValueNotifier<int>& policyRevision() { return _policyRevision; }
  bool isEnabled() const { return _serverEnabled.value(); }

  // Ignored unless accountRevision is the current account revision.
  void applyServerPolicy(bool gatewayCheckoutAllowed, bool connectEnabled, bool multiRouteX2Enabled,
                         int accountRevision);
  // The gateway-checkout allowance of the last apply and its revision.
  const std::optional<bool>& gatewayCheckoutAllowed() const { return _gatewayAllowed; }
  const std::optional<int>& gatewayCheckoutRevision() const { return _gatewayRevision; }

  // Back to the start values (tests, a new world).
  void reset();

 private:
  RireConnectPolicy() = default;

  toolkit::async::ValueNotifier<bool> _serverEnabled{true};
  toolkit::async::ValueNotifier<bool> _multiRouteX2Enabled{true};
  toolkit::async::ValueNotifier<int> _policyRevision{0};
  std::optional<bool> _gatewayAllowed;
  std::optional<int> _gatewayRevision;
};

}  // namespace korvel::app
