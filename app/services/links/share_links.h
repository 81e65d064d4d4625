#pragma once

// ShareLinks: the application's link router. start() takes the links the application is
// asked to open from the app-links source (the launch link first, then every later one) and
// hands each to _handleUri: an e-mail's click-tracking link is resolved and opened, a device
// link ("/link?code=" on the own site, "korvelvpn://link") becomes the pending device link, a
// purchase link the pending purchase link, an outside server's connect link the pending import
// link (ExternalServerLinks); the referral routes, once they exist, take the rest.
// Without a source start() completes at once. A shared-service
// invitation waits in the preference "share_pending_invite_token" and is announced on
// `pendingInvite`:
//
//   std::optional<std::string> token = co_await ShareLinks::instance().pendingToken();

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/app_links/app_links.h"

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class ShareLinks {
 public:
  static constexpr std::string_view kPendingInviteKey = "share_pending_invite_token";

  static ShareLinks& instance();

  // Where incoming links come from, asked when start() runs; unset or empty: no links.
  void setAppLinks(std::function<std::shared_ptr<plugins::AppLinks>()> source) { _appLinks = std::move(source); }

  toolkit::async::Future<void> start();
  // One link the application was asked to open, from `source` ("link", "letter", ...): an
  // e-mail's click-tracking link first (LetterClickLinks, whose purchase targets come back
  // here as "letter"), then a device link, then a purchase link, which becomes the pending
  // purchase link, then an outside server's connect link. True when one of them took the link.
  toolkit::async::Future<bool> _handleUri(std::string link, std::string source = "link");
  // Completes once start() has handled the launch link.
  toolkit::async::Future<void> startupCompletion();

  // The stored invitation token, or none (also when the preferences cannot be read).
  toolkit::async::Future<std::optional<std::string>> pendingToken();

  // The latest invitation announced; none before the first.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingInvite;

 private:
  toolkit::async::Future<void> _started;
  std::function<std::shared_ptr<plugins::AppLinks>()> _appLinks;
};

}  // namespace korvel::app
