#pragma once

// DeviceLinkStart: a device link the backend opened for a signed-out device (POST
// "/device-link/start"): the link to poll, the code the user confirms on a signed-in device,
// the address to show as a QR code, how long the link lives and how often to poll it.

#include <optional>
#include <string>

#include "lib/json/json.h"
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

// Whole seconds of a duration member of a start's answer (the link's life, the poll
// interval): absent or null gives `fallback`; a number is truncated and held at `longest`; a
// value that is not a number makes the answer malformed (none). Below one second the poller
// would spin or the wait end at once, so such a value counts as absent.
inline std::optional<time::Duration> startSecondsField(const json::Json& data, const char* key,
                                                       time::Duration fallback, time::Duration longest) {
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return fallback;
  if (!it->is_number()) return std::nullopt;
  const double seconds = it->get<double>();
  if (!(seconds >= 1.0)) return fallback;
  const double most = std::chrono::duration<double>(longest).count();
  return std::chrono::seconds(static_cast<long long>(seconds < most ? seconds : most));
}

}  // namespace korvel::app
