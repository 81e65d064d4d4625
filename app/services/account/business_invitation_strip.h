#pragma once

// BusinessInvitationStrip's server switch: whether the home screen may show the business
// invitation strip. The account info sets it after every successful fetch; on until the
// server says otherwise.

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class BusinessInvitationStrip {
 public:
  static toolkit::async::ValueNotifier<bool>& serverEnabled();
};

}  // namespace korvel::app
