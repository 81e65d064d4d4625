#pragma once

// ChangeIpAction: the queued change-of-IP action for a service. Until the service API
// exists, nothing is restored and an enqueued action is only remembered as pending.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ChangeIpAction {
 public:
  static toolkit::async::Future<void> restore() { return toolkit::async::makeReadyFuture(); }
  static void enqueue(std::string serviceId) { pendingSlot() = std::move(serviceId); }
  static const std::optional<std::string>& pending() { return pendingSlot(); }

 private:
  static std::optional<std::string>& pendingSlot() {
    static std::optional<std::string> id;
    return id;
  }
};

}  // namespace korvel::app
