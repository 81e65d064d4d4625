#pragma once

// ShareInviteOffer: what the share-VPN page holds and does apart from drawing it: the scope
// of the invitation offered (the page's service, or the whole account), the invitation made
// last and its link after outbound-link resolution, and how many shares already fall under
// the scope. The page owns one; `changed` asks for a redraw, close() drops later results.
//
//   auto offer = ShareInviteOffer::open({.service = service});   // starts the invitation
//   offer->scope = ShareScope::account;  offer->createInvite();  offer->loadUsage();
//
// A service of the shared tier (a seat someone else shares) cannot be shared further: the
// offer makes no call at all. Overlapping invitation requests (a quick scope switch) are
// settled by a generation count: only the newest may publish. An account switch meanwhile
// clears the link rather than show the old account's. Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/service_share.h"
#include "app/services/sharing/share_results.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct ShareInviteOfferOptions {
  // Without one the whole account is shared.
  ActiveServicePtr service;
};

class ShareInviteOffer : public std::enable_shared_from_this<ShareInviteOffer> {
 public:
  // Starts the invitation and the usage count (nothing for a shared-tier service).
  static std::shared_ptr<ShareInviteOffer> open(ShareInviteOfferOptions options);

  // A new invitation for the current scope.
  toolkit::async::Future<void> createInvite();
  // Recounts the outgoing shares under the current scope (account-wide ones count for a
  // service too).
  toolkit::async::Future<void> loadUsage();
  // One invitation event: "scope", "service_id" (scope service only), "invite_id" (given, else
  // the last invitation's), "via" the channel.
  void inviteEvent(const std::string& name, const std::string& via, std::optional<std::int64_t> inviteId = std::nullopt) const;

  bool sharesFurther() const { return !_service || !_service->isSharedVpn(); }
  void close() { _open = false; }
  bool isOpen() const { return _open; }
  std::function<void()> changed;

  // ---- what the page shows ----
  ShareScope scope = ShareScope::service;
  std::optional<ShareInviteCreated> invite;
  std::optional<std::string> link;
  std::int64_t createGeneration = 0;
  bool creating = true;
  std::optional<std::string> error;
  std::optional<std::string> notice;
  std::int64_t usedCount = 0;
  bool usageLoaded = false;

  const ActiveServicePtr& service() const { return _service; }
  void publish();

 private:
  explicit ShareInviteOffer(ShareInviteOfferOptions options) : _service(std::move(options.service)) {}

  ActiveServicePtr _service;
  bool _open = true;
};

}  // namespace korvel::app
