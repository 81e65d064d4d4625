#pragma once

// RecurringSubscription: one recurring (automatically renewing) subscription of the account as
// the backend reports it: an agreement with a payment gateway or an app store that pays every
// term for a number of VPN service places ("slots"). Built only by fromJson from one object of
// the "subscriptions" list (or the reply of a cancel) and never changed afterwards.
//
//   std::optional<RecurringSubscription> s = RecurringSubscription::fromJson(item);
//   if (s && s->canPayOrRenew()) openRenewal(s->effectiveRenewalServiceId());
//
// Reading rules (a missing key and null are the same):
//   integer  a JSON integer as it stands; anything else read from its text as a decimal
//            integer ("3" is 3, 3.0 and "three" are 0); unreadable: 0
//   real     a JSON number, or a text read as a decimal number; unreadable: 0
//   text     any value in its text form; absent: the field's default
//   flag     only the JSON value true ("true" and 1 are false)
//   date     the text form as an ISO 8601 date or date-time in local time; empty or
//            unreadable: none
// Statuses are compared exactly as sent: "active" and "past_due" run, "pending" is not paid
// yet, "ended", "canceled", "cancelled" and "expired" are finished.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct RecurringSubscription {
  std::int64_t id = 0;
  // "payssion", "paypal", ...
  std::string provider;
  // The checkout method it was bought with ("stripe_card", "payssion_sbp_ru", ...).
  std::string paymentMethod;
  std::string status;
  int termMonths = 0;
  int quantity = 0;
  // A quantity change the backend reports as pending; 0 when none.
  int pendingQuantity = 0;
  // One slot for one term, and all slots for one term.
  double unitAmount = 0;
  double totalAmount = 0;
  std::string currency = "USD";
  std::optional<time::MicroTime> currentPeriodEnd;
  bool cancelAtPeriodEnd = false;
  // The main service; 0 when none.
  std::int64_t serviceId = 0;
  int usedSlots = 0;
  bool canResume = false;
  bool canChangeQuantity = false;
  // "gateway" for the web payment gateways when absent, else the store ("apple", "google");
  // an empty text stays empty (and counts as a store).
  std::string managedBy = "gateway";
  // The store's page where the user manages a store subscription.
  std::optional<std::string> manageUrl;
  // The services it pays for, in the backend's order; an unreadable element is 0.
  std::vector<std::int64_t> serviceIds;
  bool canCancel = false;
  // The payment of a pending subscription was authorised and waits for the gateway.
  bool awaitingConfirmation = false;
  // The number shown to the user instead of id; empty when none.
  std::string reference;
  // Paid slots that hold no service yet.
  int freeSlots = 0;
  std::optional<time::MicroTime> trialUntil;
  bool onTrial = false;
  bool canPayRenewal = false;
  // The service a renewal payment buys; 0 when none.
  std::int64_t renewalServiceId = 0;
  // "shared" for shared seats; empty when the backend does not say.
  std::string vpnTier;
  bool resubscribeRequired = false;
  // "", "needed" and "started" are unfinished; any other word finished.
  std::string resubscribeState;
  std::optional<time::MicroTime> resubscribeChargeAt;
  bool resubscribeChargeNow = false;
  std::optional<time::MicroTime> accessUntil;

  // None unless the value is an object; every key is optional.
  static std::optional<RecurringSubscription> fromJson(const json::Json& value);

  // "active" or "past_due".
  bool isActive() const;
  // Billed by a store: managedBy is not "gateway".
  bool isStoreManaged() const;
  // "ended", "canceled", "cancelled" or "expired".
  bool isEndedOrCanceled() const;
  // renewalServiceId when above 0, else serviceId when above 0, else the first of serviceIds
  // (whatever it is), else 0.
  std::int64_t effectiveRenewalServiceId() const;
  // A gateway subscription with a service to renew that the backend lets the user pay now,
  // or a finished one that cannot be resumed (it is paid again through a renewal).
  bool canPayOrRenew() const;
  // The gateway agreement waits for the user to confirm it again: a rebind is required, the
  // provider is "payssion", the gateway bills it, it runs, and the rebind has not finished.
  bool needsPaymentConfirmation() const;
};

}  // namespace korvel::app
