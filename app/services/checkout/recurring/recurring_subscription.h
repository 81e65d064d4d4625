#pragma once

// RecurringSubscription: the backend's record of a gateway or store subscription that renews
// one or more services of the account automatically, read leniently from one object of the
// "subscriptions" list (a text form of a number is read, what fails takes the field's
// default).
//
//   std::optional<RecurringSubscription> s = RecurringSubscription::fromJson(item);
//   if (s && s->needsPaymentConfirmation()) ...   // the gateway waits for a rebind

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct RecurringSubscription {
  std::int64_t id = 0;
  // "active", "past_due", "canceled", ...
  std::string status;
  // "gateway" unless the backend names the store that manages it.
  std::string managedBy = "gateway";
  std::string provider;
  // "shared" for seats on a shared service; else "personal" (also when absent).
  std::string vpnTier = "personal";
  // 0 when absent.
  std::int64_t serviceId = 0;
  std::int64_t renewalServiceId = 0;
  std::vector<std::int64_t> serviceIds;
  double totalAmount = 0;
  std::string currency = "USD";
  int termMonths = 0;
  int quantity = 0;
  bool canPayRenewal = false;
  bool resubscribeRequired = false;
  // "", "needed", "started", "done", ...
  std::string resubscribeState;
  bool resubscribeChargeNow = false;
  std::optional<time::MicroTime> resubscribeChargeAt;
  std::optional<time::MicroTime> accessUntil;

  // None unless the value is an object.
  static std::optional<RecurringSubscription> fromJson(const json::Json& value);

  // The gateway waits for the user to confirm the payment again: a rebind is required, the
  // provider is "payssion", the gateway manages it, it is active or past due, and the rebind
  // has not finished ("", "needed" or "started").
  bool needsPaymentConfirmation() const;
};

}  // namespace korvel::app
