#pragma once

// SharingOverview: what the sharing page holds and does apart from drawing it: the account's
// outgoing shares and invitations, the shares it receives, its own services (those that
// report a share load apart), which card has an action running, whether the backend offers
// speed limits for shares, the local copy of the guests' protocol lock and the page's notes.
// The page owns one and shows its fields; `changed` asks for a redraw, and close() (the page
// went away) makes every result that arrives later be dropped.
//
//   auto overview = SharingOverview::open({.service = pageService});
//   overview->changed = [this] { setState([] {}); };
//   co_await overview->load();       // lists, then the lock, then the speed-limit probe
//   co_await overview->cancelInvite(invite);
//
// A failed call never empties a list: the old one stays and the error note says why (the
// outgoing call's message before the incoming call's). Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/service_share.h"
#include "app/services/sharing/share_results.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct SharingOverviewOptions {
  // The tab shown first: the received shares.
  bool incoming = false;
  // The service the page was opened for.
  ActiveServicePtr service;
};

class SharingOverview : public std::enable_shared_from_this<SharingOverview> {
 public:
  static constexpr const char* kLockKeyPrefix = "guest_protocol_lock_";

  static std::shared_ptr<SharingOverview> open(SharingOverviewOptions options);

  // Loads the three lists one after the other and publishes them together, then the lock,
  // then the probe; completes when all of that is done.
  toolkit::async::Future<void> load();
  // Whether the backend offers speed limits for the account's shares: asked for the first
  // outgoing share that carries a limit; none carries one: off without asking.
  toolkit::async::Future<void> probeSpeedLimit();
  // The service a share's speed limit applies to without asking the user, or none.
  std::optional<std::string> speedLimitServiceOf(const OutgoingShare& share) const;
  // The services a share's speed limit may apply to: its per-service limits' ids when it
  // has such a map (an empty map: none), else the account's own services.
  std::vector<std::string> speedLimitChoices(const OutgoingShare& share) const;
  // "guest_protocol_lock_" and the page's service id, else the first own service's, else
  // "account".
  std::string guestProtocolLockKey() const;
  toolkit::async::Future<void> loadGuestProtocolLock();
  // Cancels an invitation (no confirmation): its card is busy meanwhile; on success a note
  // and a reload, on failure the error note.
  toolkit::async::Future<void> cancelInvite(PendingShareInvite invite);

  // The page went away: results that arrive later are dropped.
  void close() { _open = false; }
  bool isOpen() const { return _open; }
  // The overview while its page is open; null once it closed or went away.
  static std::shared_ptr<SharingOverview> whileOpen(const std::weak_ptr<SharingOverview>& weak) {
    std::shared_ptr<SharingOverview> me = weak.lock();
    return me && me->isOpen() ? me : nullptr;
  }
  // Called after every published change.
  std::function<void()> changed;

  // ---- what the page shows ----
  bool incoming = false;
  bool loading = true;
  OutgoingShares outgoing;
  std::vector<IncomingShare> incomingShares;
  ActiveServiceList shareLoadServices;
  ActiveServiceList ownedServices;
  // A share id while it is revoked or left; minus the invitation id while it is cancelled.
  std::optional<std::int64_t> busyId;
  bool speedLimitAvailable = false;
  bool guestProtocolLock = false;
  std::optional<std::string> message;
  std::optional<std::string> error;

  const ActiveServicePtr& service() const { return _service; }
  void publish();

 private:
  explicit SharingOverview(SharingOverviewOptions options) : incoming(options.incoming), _service(std::move(options.service)) {}

  ActiveServicePtr _service;
  bool _open = true;
};

}  // namespace korvel::app
