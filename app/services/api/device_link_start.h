#pragma once

// DeviceLinkStart: a device link the backend opened for a signed-out device (POST
// "/device-link/start"): the link to poll, the code the user confirms on a signed-in device,
// the address to show as a QR code, how long the link lives and how often to poll it.

#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct DeviceLinkStart {
  static constexpr time::Duration kDefaultExpiresIn = std::chrono::seconds(300);
  static constexpr time::Duration kDefaultInterval = std::chrono::seconds(2);

  std::string linkId;
  std::string userCode;
  std::string verifyUrl;
  time::Duration expiresIn = kDefaultExpiresIn;
  time::Duration interval = kDefaultInterval;
  // The number to pick on the approving device; empty when no number matching is asked.
  std::string matchCode;

  friend bool operator==(const DeviceLinkStart&, const DeviceLinkStart&) = default;
};

}  // namespace korvel::app
