#pragma once

// The renewal offer of one service (ServiceRenewalInfo with its terms, RenewalOption, and the
// automatic renewal it may offer, SubscribeOffer) and the call that reads it.
//
// getServiceRenewalInfo: GET "<base>/services/<id>/renewal-info" as the account's request bound
// to the scope and the caller's test. Success is HTTP 200 with "status" "success" and an object
// under "data"; otherwise the body's "message", or the translated "unexpected_error". A request
// that threw: a failed token refresh gives its text (or "unauthorized_please_try_again"), an
// HTTP error the body's "message" or its status's text, any other error its text; one whose
// account changed gives the untranslated "account_superseded" as text and code. An empty id
// fails with "service_id is required" before any request. It never throws.
//
//   DataOrFailure<ServiceRenewalInfo> info = co_await getServiceRenewalInfo({.serviceId = "42", .accountScope = scope});
//   if (info.data()->subscribeOffer) ... info.data()->options.front().months() ...
//
// The readers never fail on a bad element: text fields take a JSON value's text form (the
// number 12 is "12"), a missing key or null gives the default, a strict flag is true only for
// JSON true, elements of the wrong kind are skipped.

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// One term that can be bought once (or subscribed to).
struct RenewalOption {
  std::string pricingId;
  // Number of periods; a decimal integer (JSON integer or a text of digits), else 0.
  int term = 0;
  std::string period = "month";
  std::string price;
  std::string currency = "USD";
  // The paid-until date-time after renewing with this term.
  std::string paidUntil;

  // None when the value is not an object, the pricing id is empty or the term is below 1.
  static std::optional<RenewalOption> fromJson(const json::Json& value);
  // term * 12 for the period exactly "year", else term.
  int months() const;

  friend bool operator==(const RenewalOption&, const RenewalOption&) = default;
};

// The automatic renewal (a recurring subscription) a service may be turned into.
struct SubscribeOffer {
  // At least one.
  std::vector<RenewalOption> options;
  std::string firstChargeAt;
  // The payment method ids allowed; empty: no restriction.
  std::vector<std::string> methods;
  bool store = false;

  // None unless "available" is JSON true and at least one option is read.
  static std::optional<SubscribeOffer> fromJson(const json::Json& value);
  // firstChargeAt parses as an ISO 8601 date or date-time strictly after `now`.
  bool startsLater(time::WallTime now) const;

  friend bool operator==(const SubscribeOffer&, const SubscribeOffer&) = default;
};

// Where a service stands and what renewing it offers, from the renewal-info reply's "data".
struct ServiceRenewalInfo {
  // False only for JSON false at "can_pay" in "renewal_choices".
  bool canPay = true;
  // "current_pricing_id" in "renewal_choices", else the top-level "pricing_id".
  std::string pricingId;
  std::string label;
  std::string vpnTier;
  std::string locationName;
  std::string ipv4;
  std::string status;
  std::string paidUntil;
  std::string restoreUntil;
  // "pay", "gateway", "apple", "google", "restoring"; anything else does nothing.
  std::string renewalAction;
  std::string term;
  std::string period;
  std::string price;
  std::string currency;
  std::optional<std::string> totalPrice;
  // "options" in "renewal_choices".
  std::vector<RenewalOption> options;
  // "subscribe_offer" in "renewal_choices".
  std::optional<SubscribeOffer> subscribeOffer;

  // Never fails: anything that is not an object reads as an empty object.
  static ServiceRenewalInfo fromJson(const json::Json& value);
  bool isSharedVpn() const { return vpnTier == "shared"; }

  friend bool operator==(const ServiceRenewalInfo&, const ServiceRenewalInfo&) = default;
};

struct GetServiceRenewalInfoArgs {
  std::string serviceId;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<ServiceRenewalInfo>> getServiceRenewalInfo(GetServiceRenewalInfoArgs args);

}  // namespace korvel::app
