#pragma once

// ReminderScheduler: keeps the signed-in account's local reminders in step with its state.
// Every trigger (the account, its services, its notification settings, a checkout, the
// trial verdict) arms one 2 s timer; when it fires, one run gathers the account's facts,
// builds the reminder plan, drops what the server owns, asks for the notification
// permission once when a reminder is near, hands the plan to the local notifier and shows
// the suspended-now notices at once.
//
//   ReminderScheduler::refresh().ignore();                       // a trigger: run 2 s later
//   ReminderScheduler::refresh(scope, services).ignore();        // with a fresh services list
//   ReminderScheduler::onCheckoutStarted(crumb).ignore();        // a checkout was opened
//   std::size_t planned = ReminderScheduler::lastPlanSize();     // the notifications page
//
// One run at a time: triggers during a run coalesce into one more run after it. Every
// await of a run is followed by a check of the account scope it captured; a run whose
// account changed applies nothing. The instance (created on first use, never freed)
// listens to the account revision, the reminder account, the settings store's revision and
// the trial verdict.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/notifications/checkout/checkout_breadcrumb.h"
#include "app/services/notifications/reminders/planned_notification.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

class ReminderScheduler {
 public:
  static constexpr time::Duration kDebounce = std::chrono::seconds(2);
  static constexpr time::Duration kServicesBound = std::chrono::seconds(8);
  // A reminder this near is worth asking for the permission.
  static constexpr time::Duration kPermissionHorizon = std::chrono::seconds(604800);
  // Reminders with this server key are shown at once instead of scheduled.
  static constexpr std::string_view kShownAtOnceKey = "suspended_event";

  static ReminderScheduler& instance();

  // Schedules a run 2 s from now (a pending one moves). Nothing for a scope that is not
  // current; given services are kept for the run while the scope may store. Completes at once.
  static toolkit::async::Future<void> refresh(std::optional<ReminderAccountScope> scope = std::nullopt,
                                              std::optional<ActiveServiceList> services = std::nullopt);
  // A web or store checkout was opened: remembers it for the account and refreshes.
  static toolkit::async::Future<void> onCheckoutStarted(CheckoutBreadcrumb breadcrumb);
  // A purchase went through: forgets the checkout and refreshes.
  static toolkit::async::Future<void> onCheckoutFinished();
  // At sign-out: drops the in-memory state, the account's scheduler keys (when an owner is
  // signed in), its checkout breadcrumb, and refreshes.
  static toolkit::async::Future<void> clearAccountState();
  // Whether a store offer could still start a trial at checkout.
  static bool storeTrialAvailable();

  // The reminders the last run scheduled (without the ones shown at once).
  const std::vector<PlannedNotification>& lastPlan() const { return _lastPlan; }
  static std::size_t lastPlanSize() { return instance()._lastPlan.size(); }
  // A debounce timer is armed / a run is in progress (tests, diagnostics).
  bool waiting() const { return _debounce.isActive(); }
  bool running() const { return _running; }

  // Forgets the timer, the flags, the cached services and the last plan (tests).
  static void reset();

 private:
  ReminderScheduler();
  void _listen();
  void _accountChanged();
  void _arm();
  static toolkit::async::Task<> _run();
  static toolkit::async::Task<> _runOnce();
  static toolkit::async::Task<ActiveServiceList> _fetchServices(ReminderAccountScope scope);
  static toolkit::async::Task<> _checkoutStarted(CheckoutBreadcrumb breadcrumb);
  static toolkit::async::Task<> _checkoutFinished();
  static toolkit::async::Task<> _clearAccountState();

  toolkit::async::Timer _debounce;
  bool _running = false;
  bool _rerun = false;
  std::optional<ActiveServiceList> _cachedServices;
  std::vector<PlannedNotification> _lastPlan;
  // The account revision notifier listened to (a test world may make a new one).
  const void* _revisionSource = nullptr;
};

}  // namespace korvel::app
