#pragma once

// BlockedOsNotifications: the blocked-site notice start that goes with one Draxo start. A
// start prepares one, hands its configuration to the runner with the connect, tells it
// when the tunnel is up, and retires it when the start fails or the tunnel stops.
//
//   BlockedOsStartPtr notice = BlockedOsNotifications::prepare(scope, current, envelope, id);
//   if (notice) args["block_notice_configuration"] = notice->configuration();
//   BlockedOsNotifications::didReady(notice);   // the tunnel is up
//   BlockedOsNotifications::retire(notice);     // once; later calls do nothing
//
// A notice can be kept only for an account with an authorisation binding for blocked-site
// reminders. This build keeps no such binding, so prepare answers none and every start goes
// without a notice; the runner then sends no block-notice requests for it.
//
// What the blocked sites page and notice read of it:
//   BlockedOsNotifications::availability()       // "available", "pending" or "unavailable"
//   BlockedOsStartPtr now = BlockedOsNotifications::current();   // none without a start
//   std::vector<BlockedSite> events = co_await BlockedOsNotifications::fetch();
//   bool on = co_await BlockedOsNotifications::notificationsOn();
// With no start, fetch answers an empty list and sets the availability to "unavailable";
// clear and setNotifications configure no native notices. The choice of blocked-site
// notifications is kept per account ("split_block_notify.owner.v1:" and the token's owner,
// else "split_block_notify"); true when nothing is stored, false while signed out.

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "app/models/blocked_site.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class BlockedOsStart {
 public:
  explicit BlockedOsStart(toolkit::channels::EncodableMap configuration) : _configuration(std::move(configuration)) {}

  // What the runner receives as "block_notice_configuration".
  const toolkit::channels::EncodableMap& configuration() const { return _configuration; }
  bool handedToRunner() const { return _handedToRunner; }
  bool ready() const { return _ready; }
  bool retired() const { return _retired; }
  // The notification permission the start recorded: "denied" when the system refused.
  const std::string& notificationPermission() const { return _notificationPermission; }

  void markHandedToRunner() { _handedToRunner = true; }

 private:
  friend class BlockedOsNotifications;
  toolkit::channels::EncodableMap _configuration;
  bool _handedToRunner = false;
  bool _ready = false;
  bool _retired = false;
  std::string _notificationPermission;
};
using BlockedOsStartPtr = std::shared_ptr<BlockedOsStart>;

class BlockedOsNotifications {
 public:
  // The notice start of a Draxo start, or none when no notice can be kept for it.
  static BlockedOsStartPtr prepare(const AccountRequestScope& scope, std::function<bool()> current,
                                   const std::string& envelopeText, const std::string& serviceId);
  // Retires the notice start once; none and a retired start are left alone.
  static void retire(const BlockedOsStartPtr& start);
  // The tunnel of the notice start is up.
  static void didReady(const BlockedOsStartPtr& start);

  static constexpr const char* kNotifyKey = "split_block_notify";
  static constexpr const char* kNotifyOwnerKey = "split_block_notify.owner.v1";

  // Whether the current start's history can be read; "unavailable" at first.
  static toolkit::async::ValueNotifier<std::string>& availability();
  // The current blocked-notice start; none while no tunnel started with block notices.
  static BlockedOsStartPtr current();
  // The events of the current start; an empty list without one. Sets availability().
  static toolkit::async::Future<std::vector<BlockedSite>> fetch();
  // Hides the current start's history up to its latest event.
  static toolkit::async::Future<void> clear();
  // The start is the current one, of the current owner, with a profile scope.
  static bool isCurrentReceipt(const BlockedOsStartPtr& start);
  // The stored choice for blocked-site notifications of the signed-in account.
  static toolkit::async::Future<bool> notificationsOn();
  // Configures the current start's notices (none here) and stores the choice.
  static toolkit::async::Future<void> setNotifications(bool on);
};

}  // namespace korvel::app
