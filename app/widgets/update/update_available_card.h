#pragma once

// UpdateAvailableCard: the offer card's launch operation, which the update entry uses for an
// offer that does not install inside the app: opens the offer's link in an outside
// application (a link on our website through the site's own link resolution).
//
//   UpdateAvailableCard::launchOffer(*state.offer, ClientIdentity::version());

#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class UpdateAvailableCard {
 public:
  // Whether the link was opened.
  static toolkit::async::Future<bool> launchOffer(const UpdateOffer& offer, const std::string& clientVersion);
};

}  // namespace korvel::app
