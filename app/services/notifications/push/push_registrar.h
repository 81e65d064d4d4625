#pragma once

// PushRegistrar: registers the device for push messages. No token is sent on this platform
// and registration comes with the notifications service: both calls complete at once.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PushRegistrar {
 public:
  static toolkit::async::Future<void> registerIfSignedIn() { return toolkit::async::makeReadyFuture(); }
  static toolkit::async::Future<void> unregister() { return toolkit::async::makeReadyFuture(); }
  static std::optional<std::string> currentToken() { return std::nullopt; }
};

}  // namespace korvel::app
