#pragma once

// UpdateAvailableBanner's server switch: whether the update-available banner may show at
// all. The account info sets it after every successful fetch.

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class UpdateAvailableBanner {
 public:
  // On until the server says otherwise.
  static toolkit::async::ValueNotifier<bool>& serverEnabled();
};

}  // namespace korvel::app
