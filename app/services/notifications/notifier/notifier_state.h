#pragma once

// The notifier's process state and the steps its parts share (inside the notifier only).
// Everything runs on the app's event loop; the serial queue orders initialisation, showing,
// scheduling, cancelling and both clears.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::notifier {

inline constexpr const char* kLogTag = "notifications";
// The identifier the app registers for being started by a click on one of its notifications.
inline constexpr const char* kToastActivatorId = "{6f0c2b8e-3d51-4a97-b2e4-9c1a7d5e8f30}";

class LocalNotifierException : public toolkit::async::AppException {
 public:
  explicit LocalNotifierException(std::string message)
      : AppException("LocalNotifierException", std::move(message)) {}
};

struct NotifierState {
  std::unique_ptr<toolkit::async::SerialQueue> queue = std::make_unique<toolkit::async::SerialQueue>();
  // An account change happened and the previous account's reminders are not cleared yet.
  bool ownerClearPending = false;
  // The block-rule notices on screen must go before the next one (true at start: an earlier
  // run may have left some).
  bool blockedClearPending = true;
  std::optional<std::string> blockedOwnerEpoch;
  toolkit::async::Future<void> initInFlight;  // invalid: none
  int initTurn = 0;
  std::set<int> ownedIds;
  std::shared_ptr<plugins::LocalNotifications> plugin;
  bool initialized = false;
  // The last initialisation failure's message, and how often it came again in a row: a
  // desktop without a notification service refuses every attempt, which is logged once.
  std::optional<std::string> lastInitFailure;
  int initFailureRepeats = 0;
  LocalNotifier::TapHandler onTap;
  LocalNotifier::TapReady waitForTapReady;
  LocalNotifier::BlockedTapHandler blockedTap;
};

NotifierState& state();
// Creates the instance on first use: registers the account-change listener once.
void ensureInstance();

// ---- initialisation ----
toolkit::async::Task<> initializePlugin(ReminderAccountScope scope);

// ---- owned reminders ----
toolkit::async::Task<> trackOwned(ReminderAccountScope scope, int id);
toolkit::async::Task<bool> cancelOwned(ReminderAccountScope scope, bool includeDelivered);
toolkit::async::Task<bool> flushOwnerClear();
// Fails with "Reminder owner cleanup awaits plugin initialization" when the clear could not run.
toolkit::async::Task<> requireOwnerClear();
void accountChanged();

// ---- block-rule notices ----
toolkit::async::Task<bool> flushBlockedClear();

// ---- taps ----
void onResponse(const plugins::NotificationResponse& response);
toolkit::async::Task<> dispatchTap(std::string payload, std::optional<int> id, std::optional<std::string> actionId,
                                   LocalNotifier::TapHandler callback, std::optional<ReminderAccountScope> scope);
toolkit::async::Task<> dispatchColdTap(std::string payload, std::optional<int> id,
                                       std::optional<std::string> actionId, ReminderAccountScope scope);
// Opens the address of a blocked-site fallback payload; false when it has none.
bool openBlockedFallback(const std::string& payload, const std::optional<std::string>& actionId);

}  // namespace korvel::app::notifier
