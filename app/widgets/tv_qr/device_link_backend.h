#pragma once

// DeviceLinkBackend: what the QR sign-in asks of the API client — a device link's start and
// its polls under a sign-in attempt, and new device secrets. deviceLinkBackend() is the
// process-wide one, bound to MyAPI; tests install scripted functions with
// ScopedDeviceLinkBackend.
//
//   Future<std::optional<DeviceLinkStart>> f = deviceLinkBackend().start(attempt, name, secret);
//   Future<std::string> status = deviceLinkBackend().poll(attempt, linkId, secret);
//
// start answers none for every failure; poll answers "approved" (tokens stored, attempt
// completed), the backend's status text ("denied", "expired", the still-waiting one) or
// "error". Neither fails as a future; a failure that still arrives counts as none / "error".

#include <functional>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/device_link_start.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct DeviceLinkBackend {
  std::function<AuthenticationAttempt()> beginAttempt;
  std::function<toolkit::async::Future<std::optional<DeviceLinkStart>>(
      const AuthenticationAttempt& attempt, const std::string& deviceName, const std::string& deviceSecret)>
      start;
  std::function<toolkit::async::Future<std::string>(const AuthenticationAttempt& attempt,
                                                    const std::string& linkId, const std::string& deviceSecret)>
      poll;
  std::function<std::string()> newSecret;

  // The API client's operations.
  static DeviceLinkBackend myApi();
};

DeviceLinkBackend& deviceLinkBackend();

// Installs `backend` for as long as it lives; functions it leaves unset keep the current ones.
class ScopedDeviceLinkBackend {
 public:
  explicit ScopedDeviceLinkBackend(DeviceLinkBackend backend);
  ~ScopedDeviceLinkBackend();
  ScopedDeviceLinkBackend(const ScopedDeviceLinkBackend&) = delete;
  ScopedDeviceLinkBackend& operator=(const ScopedDeviceLinkBackend&) = delete;

 private:
  DeviceLinkBackend _previous;
};

}  // namespace korvel::app
