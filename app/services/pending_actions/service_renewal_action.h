#pragma once

// ServiceRenewalAction: the queued renewal of a service. Until renewals exist, nothing is
// restored and an enqueued renewal is only remembered as pending.

#include <optional>
#include <string>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ServiceRenewalAction {
 public:
  struct Pending {
    std::string serviceId;
    bool wantsAutorenew = false;
  };
  static toolkit::async::Future<void> restore() { return toolkit::async::makeReadyFuture(); }
  static void enqueue(std::string serviceId, bool wantsAutorenew) {
    pendingSlot() = Pending{std::move(serviceId), wantsAutorenew};
  }
  static const std::optional<Pending>& pending() { return pendingSlot(); }

 private:
  static std::optional<Pending>& pendingSlot() {
    static std::optional<Pending> pending;
    return pending;
  }
};

}  // namespace korvel::app
