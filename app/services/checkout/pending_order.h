#pragma once

// PendingOrder: an unpaid order of the account whose checkout may be reopened: the invoice,
// the package and group it was made for, its term, whether it is a subscription, how many
// services it buys, the locations it was made for and, for a route, its split settings.
//
//   std::optional<PendingOrder> order = PendingOrder::fromJson(invoiceObject);
//   for (const PendingOrderLocation& place : order->locations) ... place.groupId, place.cityId
//
// Read leniently: absent texts are empty, absent integers 0, flags true only for true;
// locations without a group id and split rules without a country are left out.
// withEntryForExit(id) is the copy the purchase screen reopens for an exit whose entry is
// being bought.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct PendingOrderLocation {
  std::string groupId;
  // None when the order names no city (an empty "city_id").
  std::optional<std::string> cityId;

  friend bool operator==(const PendingOrderLocation&, const PendingOrderLocation&) = default;
};

struct PendingOrderSplitRule {
  std::string country;
  std::string countryName;
  std::string exitPackageId;
  std::string exitServiceId;

  friend bool operator==(const PendingOrderSplitRule&, const PendingOrderSplitRule&) = default;
};

struct PendingOrderSplit {
  bool homeDirect = false;
  std::string homeCountryName;
  std::string entryPackageId;
  std::string entryServiceId;
  std::vector<PendingOrderSplitRule> rules;

  friend bool operator==(const PendingOrderSplit&, const PendingOrderSplit&) = default;
};

// Why the last payment attempt of the order failed ("last_failure": "reason" and
// "detail_reason", trimmed texts, empty when not texts).
struct PendingPaymentFailure {
  std::string reason;
  std::string detailReason;

  // The translation key of a hint for the user: "pending_payment_method_unavailable" when
  // the detail or the reason is "method_unavailable", "pending_payment_confirmation_expired"
  // when the detail is "confirmation_expired", none otherwise.
  std::optional<std::string> recoveryMessageKey() const;

  friend bool operator==(const PendingPaymentFailure&, const PendingPaymentFailure&) = default;
};

struct PendingOrder {
  std::string invoiceId;
  std::string pricingId;
  std::string packageId;
  std::string groupId;
  int termMonths = 0;
  bool subscription = false;
  int quantity = 0;
  std::vector<PendingOrderLocation> locations;
  std::optional<PendingOrderSplit> split;
  // The service the order creates or pays for ("service_id"); empty when not named.
  std::string serviceId;
  // The amount and currency to pay as the backend writes them, and the order's location.
  std::string amount;
  std::string currency;
  std::string location;
  // "billing_mode" as the backend writes it.
  std::string billingMode;
  // "date_billed" and "date_due" read by parseClockDate.
  std::optional<time::WallTime> dateBilled;
  std::optional<time::WallTime> dateDue;
  // "vpn_tier" trimmed; "personal" when empty or absent.
  std::string vpnTier = "personal";
  // The entry service the order is bought for ("entry_for_exit", 1 or more), else none.
  std::optional<int> entryForExit;
  // "last_failure" when it is an object.
  std::optional<PendingPaymentFailure> lastFailure;

  // "invoice_id", "package_id", "group_id" (texts or numbers), "term_months", "quantity"
  // (integers, also as text), "subscription" (true only for true), "locations" (objects with
  // "group_id" and "city_id") and "split" (an object: "home_direct", "home_country_name",
  // "entry_package_id", "entry_service_id", "rules" of {"country", "country_name",
  // "exit_package_id", "exit_service_id"}). None unless the value is an object.
  // Also "service_id", "pricing_id", "amount" (a text or a number), "currency",
  // "billing_mode", "location", "date_billed", "date_due", "vpn_tier", "entry_for_exit"
  // and "last_failure".
  static std::optional<PendingOrder> fromJson(const json::Json& value);
  // A local date-time from a trimmed text of at least 10 characters whose first blank
  // separates date and time ("2026-03-05 10:20:00"), else from its first 10 characters as a
  // date ("2026-03-05 junk"); none when absent, shorter or unreadable.
  static std::optional<time::WallTime> parseClockDate(std::optional<std::string_view> text);

  // A copy with every member equal but entryForExit set to `serviceId`.
  PendingOrder withEntryForExit(int serviceId) const;

  friend bool operator==(const PendingOrder&, const PendingOrder&) = default;
};

}  // namespace korvel::app
