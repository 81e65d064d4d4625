#pragma once

// CorporateTunnelStopNotice: tells the user why the company policy watch stopped a work VPN
// tunnel: the company changed or withdrew the policy, or the policy could not be verified.
// It keeps the latest reason and shows a dialog on the app's root navigator (the one the
// activity notice uses); without a navigator on screen only the reason is kept.
//
//   setCorporateStopListener(&CorporateTunnelStopNotice::show);   // the app's wiring

#include <optional>
#include <string>

#include "app/services/business/corporate_policy_watch.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class CorporateTunnelStopNotice {
 public:
  using Reason = CorporatePolicyWatch::StopReason;

  // Keeps the reason and shows the dialog.
  static void show(Reason reason);
  // The translation key of the dialog's message for a reason.
  static std::string messageKey(Reason reason);
  // The latest reason of this run; none before the first stop.
  static toolkit::async::ValueNotifier<std::optional<Reason>>& latest();
};

}  // namespace korvel::app
