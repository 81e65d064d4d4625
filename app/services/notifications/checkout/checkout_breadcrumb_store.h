#pragma once

// CheckoutBreadcrumbStore: the signed-in account's one checkout breadcrumb in the
// preferences, under "notifications.pending_checkout.v1" made the account's own
// (ReminderAccountScope::key), as {"owner": ..., "checkout": {...}}. A new checkout
// overwrites the previous one. Every access passes the owned preferences queue, so a save
// and a clear apply in the order they were called; nothing is read or written for a
// signed-out or outdated scope.
//
//   co_await CheckoutBreadcrumbStore::save(crumb, ReminderAccount::capture());
//   std::optional<CheckoutBreadcrumb> crumb = co_await CheckoutBreadcrumbStore::load(scope);
//   co_await CheckoutBreadcrumbStore::clear(scope);
//
// load answers none for nothing stored, an empty or damaged text, another owner's document,
// and on any error.

#include <optional>
#include <string_view>

#include "app/services/notifications/checkout/checkout_breadcrumb.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class CheckoutBreadcrumbStore {
 public:
  static constexpr std::string_view kPreferenceKey = "notifications.pending_checkout.v1";

  // True when the preferences kept it.
  static toolkit::async::Future<bool> save(CheckoutBreadcrumb breadcrumb, ReminderAccountScope scope);
  static toolkit::async::Future<std::optional<CheckoutBreadcrumb>> load(ReminderAccountScope scope);
  static toolkit::async::Future<void> clear(ReminderAccountScope scope);
};

}  // namespace korvel::app
