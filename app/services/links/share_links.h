#pragma once

// ShareLinks: the application's link router. start() takes the links the application is
// asked to open from the app-links source (the launch link first, then every later one,
// also those a second start of the program hands over) and routes each through
// _handleUri to the one feature that owns it, in this order:
//
//   1. an e-mail's click-tracking link (LetterClickLinks; its target comes back as "letter")
//   2. a free-tier link (FreeVpnLinks)
//   3. a purchase link (PurchaseLinks), which does not end the routing; then a company
//      invitation (BusinessLinks), which does
//   4. an outside server's connect link (ExternalServerLinks)
//   5. a gift code (GiftLinks, whose reader is the gifts feature's own)
//   6. a promo code, kept as the pending order promo; does not end the routing
//   7. a shared-service invitation: its token waits in "share_pending_invite_token" until
//      the root opens the accept-share page, which clears it once the user answered
//   8. a device link (DeviceLinks), else a referral code (ReferralLinks)
//
// A link longer than kMaxLinkBytes reaches nobody; every reader bounds its text again and
// parses it with the one URL grammar (link_parts.h). A link only ever becomes something
// pending that a screen shows before anything happens: the accept-share page before a share
// is claimed, the import page before a server is added.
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
  // Longer texts carry no token, whatever they hold.
  static constexpr std::size_t kMaxTextLength = 600;
  // Longer links are dropped before any feature looks at them (an outside server's connect
  // link, the longest kind, is at most 1800 characters).
  static constexpr std::size_t kMaxLinkBytes = 4096;

  static ShareLinks& instance();

  // Where incoming links come from, asked when start() runs; unset or empty: no links.
  void setAppLinks(std::function<std::shared_ptr<plugins::AppLinks>()> source) { _appLinks = std::move(source); }

  // Handles the launch link, waits for its device-or-referral step, then listens to later
  // links; completes after that (also the launch link's completion that the deferred
  // referral match waits for). Once per process; later calls answer the same future.
  toolkit::async::Future<void> start();
  // Routes one link (see above); `entrySource` is "link", or "letter" for the target of a
  // click-tracking link. Completes with whether a feature took the link, once what the
  // routing started has run.
  toolkit::async::Future<bool> _handleUri(std::optional<std::string> link, std::string entrySource = "link");
  // Completes once start() has handled the launch link.
  toolkit::async::Future<void> startupCompletion();

  // The share token in a link (korvelvpn://s/TOKEN, an own web host's /s/TOKEN or
  // ?share_token=TOKEN) or a pasted text ("share_token=TOKEN" or the bare token); else none.
  static std::optional<std::string> tokenFromText(const std::optional<std::string_view>& text);
  // The trimmed text when it is 32 to 64 of letters, digits, "_" and "-".
  static std::optional<std::string> _validToken(std::string_view text);

  // Stores the token, then announces it (also when it could not be stored).
  toolkit::async::Future<void> setPendingToken(std::string token);
  // The stored invitation token, or none (also when the preferences cannot be read).
  toolkit::async::Future<std::optional<std::string>> pendingToken();
  // Removes the stored token and announces none; errors ignored.
  toolkit::async::Future<void> clearPendingToken();

  // The pending invitation token: set when a link brought one, none once cleared.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingInvite;

  // Forgets the start and the announced token (tests, a new world).
  void reset();

 private:
  ShareLinks() = default;

  toolkit::async::Future<void> _started;
  toolkit::async::Future<bool> _lastConsideration;
  std::function<std::shared_ptr<plugins::AppLinks>()> _appLinks;
};

}  // namespace korvel::app
