#pragma once

// BlockedOsNotifications: the one app-side owner of blocked-site notices. Each Draxo start
// gets one notice start, bound to that start's profile, the signed-in account and its access
// token; the app then reads the native side's snapshots over the Draxo channel's
// "blockNotice" method, shows paced system notifications for new events, honours their taps
// and serves the history and the on/off switch to the blocked-sites page.
//
//   BlockedOsStartPtr notice = BlockedOsNotifications::prepare(scope, current, envelope, id);
//   notice->markHandedToRunner();
//   args["block_notice_configuration"] = notice->configuration();
//   BlockedOsNotifications::didReady(notice);   // the connect answered true; not awaited
//   BlockedOsNotifications::retire(notice);     // a failed connect, a stop; once
//
// The blocked-sites page:
//   std::vector<BlockedSite> sites = co_await BlockedOsNotifications::fetch();
//   BlockedOsNotifications::availability().value();   // "available": the list is the live history
//   co_await BlockedOsNotifications::clear();          // hides what was seen
//   co_await BlockedOsNotifications::setNotifications(false);
//
// Every step re-tests, after each wait, that its start's owner is still current and that it
// is still the active start; nothing of one account or tunnel reaches another. All runs on
// the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/blocked_site.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/blocked/blocked_os_start.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class BlockedOsNotifications {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  static constexpr const char* kMethod = "blockNotice";
  static constexpr const char* kStartKey = "notifications.blocked_os_start.v1";
  static constexpr const char* kHiddenKey = "blocked_os_hidden.v1";
  static constexpr const char* kOutcomesKey = "blocked_os_outcomes.v1";
  static constexpr const char* kNotifyKey = "split_block_notify";
  static constexpr const char* kNotifyOwnerKey = "split_block_notify.owner.v1";
  static constexpr const char* kExplainAction = "korvel_blocked_explain";
  static constexpr auto kPollPeriod = std::chrono::seconds(3);

  struct Config {
    // The runner's end; none: every request fails as a channel would.
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    // Paces the notices; none: the system clock.
    const time::Clock* clock = nullptr;
    // The website whose "/blocked" page explains a block; empty: the primary website.
    std::string site;
  };
  static void configure(Config config);
  // Forgets the active start, a restore in flight and the availability (tests).
  static void reset();

  // --- Start and custody ---
  // The notice start of a Draxo start, or none when no notice can be kept for it.
  static BlockedOsStartPtr prepare(const AccountRequestScope& scope, std::function<bool()> stillCurrent,
                                   const std::string& envelopeText, const std::string& serviceId);
  // The tunnel of the start is up; never fails.
  static toolkit::async::Future<void> didReady(BlockedOsStartPtr start);
  // Retires the start once; none and a retired start are left alone.
  static void retire(const BlockedOsStartPtr& given);
  // Sends the user's choice and the permission with the start's configuration.
  static toolkit::async::Future<void> updatePreference(BlockedOsStartPtr start);
  // Brings back this account's last start after the app lost it; callers share one run.
  static toolkit::async::Future<void> restoreForTap();
  // A start whose owner is current, whose profile scope is known and that is the active one.
  static bool isCurrentReceipt(const BlockedOsStartPtr& start);
  // "unavailable", "pending" (prepared) or "available" (a valid snapshot was read).
  static toolkit::async::ValueNotifier<std::string>& availability();
  // The active start; none without one.
  static BlockedOsStartPtr current();

  // --- History, switch and native outcomes ---
  static toolkit::async::Future<std::vector<BlockedSite>> fetch();
  static toolkit::async::Future<void> clear();
  // The account's choice (on when nothing is stored); false for a scope that may not store.
  static toolkit::async::Future<bool> notificationsOn(std::optional<ReminderAccountScope> scope = std::nullopt);
  static toolkit::async::Future<void> setNotifications(bool on);
  static toolkit::async::Future<void> _drainNativeOutcomes(BlockedOsStartPtr start, json::Json outcomes);
  // The id an outcome's fact carries: the same for the same owner, epoch and seq.
  static std::string _outcomeEventId(const std::string& analyticsOwner, const std::string& ownerEpoch,
                                     std::int64_t seq);

  // --- Poll pass and taps ---
  static toolkit::async::Future<void> _poll(BlockedOsStartPtr start);
  // The notifier's dispatch of a tap on a block-rule notice: payload, notification id, button.
  static toolkit::async::Future<void> handleTap(std::string payload, std::optional<int> id,
                                                std::optional<std::string> actionId);
  static std::string explanation();
  static std::string companyExplanation();

  // --- Shared by the steps ---
  static void _install();
  // "blockNotice" with the map; the reply as it came. Channel failures are thrown.
  static toolkit::async::Future<toolkit::channels::EncodableValue> _request(toolkit::channels::EncodableMap request);
  // The owner is current and the start is the active one.
  static bool _holds(const BlockedOsStartPtr& start);
  static bool _sameSnapshot(const BlockedOsStartPtr& start, const std::optional<json::Json>& snapshot,
                            bool initial = false);
  // Takes the history's scope, generations and applied digest from a valid snapshot.
  static void _adopt(BlockedOsStart& start, const json::Json& snapshot);
  static void _fact(const BlockedOsStartPtr& start, const std::string& state, bool error = false);
  // This run of the app: 64 hex digits made on first use.
  static const std::string& _processScope();
  static const time::Clock& _clock();
};

}  // namespace korvel::app
