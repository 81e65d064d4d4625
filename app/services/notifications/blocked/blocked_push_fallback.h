#pragma once

// BlockedPushFallback: shows blocked-site notices when no push arrives. One instance,
// created at start; it does nothing else yet.

namespace korvel::app {

class BlockedPushFallback {
 public:
  static BlockedPushFallback& instance() {
    static auto* fallback = new BlockedPushFallback;
    return *fallback;
  }
};

}  // namespace korvel::app
