#pragma once

// ApplePhysicalSplitIntent: a split of traffic owned by the operating system's tunnel
// provider, on platforms that have one. This platform has none: a request fails at once
// with "Physical split owner unavailable", and no tunnel has a scope or an intent.

#include <memory>
#include <string_view>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PhysicalSplitUnavailableException : public toolkit::async::AppException {
 public:
  PhysicalSplitUnavailableException()
      : AppException("PhysicalSplitUnavailableException", "Physical split owner unavailable") {}
};

// A split intent of a tunnel owner; none exist on this platform.
struct PhysicalSplitIntent {};

class ApplePhysicalSplitIntent {
 public:
  static constexpr std::string_view kUnavailable = "Physical split owner unavailable";

  static toolkit::async::Future<void> request() {
    return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(PhysicalSplitUnavailableException()));
  }
  // The intent that scopes a tunnel driver's split: none.
  static std::shared_ptr<const PhysicalSplitIntent> scopeFor(const void* tunnelDriver) {
    (void)tunnelDriver;
    return nullptr;
  }
  // Clears the current intent of a tunnel owner (there never is one here).
  static void retireFor(const void* tunnelOwner) { (void)tunnelOwner; }
  static std::shared_ptr<const PhysicalSplitIntent> current() { return nullptr; }
};

}  // namespace korvel::app
