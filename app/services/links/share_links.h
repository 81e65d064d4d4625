#pragma once

// ShareLinks: the application's link router. Until the routes exist, start() completes at
// once and so does its start-up completion (no launch link is handled). A shared-service
// invitation waits in the preference "share_pending_invite_token" and is announced on
// `pendingInvite`:
//
//   std::optional<std::string> token = co_await ShareLinks::instance().pendingToken();

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class ShareLinks {
 public:
  static constexpr std::string_view kPendingInviteKey = "share_pending_invite_token";

  static ShareLinks& instance();

  toolkit::async::Future<void> start();
  // Completes once start() has handled the launch link.
  toolkit::async::Future<void> startupCompletion();

  // The stored invitation token, or none (also when the preferences cannot be read).
  toolkit::async::Future<std::optional<std::string>> pendingToken();

  // The latest invitation announced; none before the first.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingInvite;

 private:
  toolkit::async::Future<void> _started;
};

}  // namespace korvel::app
