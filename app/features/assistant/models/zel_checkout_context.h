#pragma once

// ZelCheckoutContext: how checkout works in this installation, sent with each message.
//
//   json::Json fields = context.requestFields();   // {"install_channel": "none", "in_app_checkout": b}

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct ZelCheckoutContext {
  // Always "none" on this platform.
  std::string installChannel = "none";
  // The account allows checkout through a payment gateway.
  bool inAppCheckout = false;
  // The account info was really read for this context (only such a context is cached).
  bool complete = false;

  json::Json requestFields() const;
};

}  // namespace korvel::app
