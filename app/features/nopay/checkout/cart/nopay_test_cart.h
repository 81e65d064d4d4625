#pragma once

// NopayTestCart: what the app remembers of the last tested route, so that the route can still
// be bought after the test drive ended, even after a restart: the trial, the exit and entry
// places, whether it was a pair route, the home-direct setting, the backend's carry-over and
// who it belongs to.
//
//   std::optional<NopayTestCart> cart = NopayTestCart::fromJson(stored);
//   if (cart && cart->belongsTo(accountKey)) cart = cart->boundTo(accountKey);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/checkout/cart/nopay_place.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayTestCart {
  // The purchase tabs a cart can be for.
  static constexpr std::string_view kSharedTab = "shared";
  static constexpr std::string_view kPersonalTab = "personal";

  // The account the test belongs to; empty for none.
  std::string account;
  // Whether the device had a signed-in account before the test drive; none when unknown.
  std::optional<bool> accountBeforeTest;
  // "shared" or "personal".
  std::string tab = std::string(kPersonalTab);
  std::int64_t trialId = 0;
  // When the cart was made, milliseconds since the epoch.
  std::int64_t savedAtMs = 0;
  NopayPlace exit;
  std::optional<NopayPlace> entry;
  bool pair = false;
  std::optional<CarryoverDirect> direct;
  std::optional<Carryover> carryover;

  // "trial_id", "saved_at_ms", "exit", "entry" (when set), "pair", "direct" (when set),
  // "carryover" (when set), "tab", "account", "account_before_test" (when known).
  json::Json toJson() const;
  // None unless the value is an object with a numeric "trial_id" and an "exit" object whose
  // "country" is a non-empty text.
  static std::optional<NopayTestCart> fromJson(const json::Json& value);

  // The cart's JSON text with its time left out: carts that differ only in when they were
  // made have the same signature.
  std::string signature() const;

  // A cart with an account belongs to that account only; one without belongs to a signed-out
  // user, and to a signed-in account only when the test was made on a device without one
  // (accountBeforeTest false), so that the account signing in afterwards may take it over.
  bool belongsTo(std::string_view accountKey) const;
  // A copy stamped with the account when the cart has none and belongs to it; else the cart.
  NopayTestCart boundTo(std::string_view accountKey) const;

  friend bool operator==(const NopayTestCart&, const NopayTestCart&) = default;
};

}  // namespace korvel::app
