#pragma once

// InviteOfferBanner's server switch: whether the invite-offer banner may show at all. The
// account info sets it after every successful fetch; on until the server says otherwise.

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class InviteOfferBanner {
 public:
  static toolkit::async::ValueNotifier<bool>& serverEnabled();
};

}  // namespace korvel::app
