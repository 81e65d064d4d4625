#pragma once

// NopayCheckoutBridge: turns the app's checkout diagnostics into the steps of the test
// drive's keep-and-buy flow. That flow sets the sink while its checkout page is open (and
// resets the two flags); the diagnostics recorder shows it every event it records:
//
//   NopayCheckoutBridge::sink = [](std::string step, json::Json data) { ... };
//   NopayCheckoutBridge::observe("checkout_attempt_started", {{"method", "card"}, {"trial", true}});
//       // sink("method_selected", {"method": "card"}); trial := true
//
// "checkout_attempt_started" remembers the "trial" and "subscribe" flags and passes
// "method_selected" with the method (at most 24 characters); "checkout_attempt_order_created"
// with an "invoice_id" above 0 (a number or a numeric text) and "ok" not false passes
// "order_created" with the invoice id. Nothing happens without a sink; every failure inside
// is swallowed and the properties are never changed.

#include <functional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class NopayCheckoutBridge {
 public:
  using Sink = std::function<void(std::string step, json::Json data)>;

  static Sink sink;
  static bool trial;
  // The "subscribe" flag of the started checkout: false means a one-time payment.
  static bool oneTime;

  static void observe(std::string_view eventName, const json::Json& properties) noexcept;
};

}  // namespace korvel::app
