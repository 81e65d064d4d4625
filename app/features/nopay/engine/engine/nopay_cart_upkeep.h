#pragma once

// The engine's upkeep of the test cart: after each view it remembers the route being tested
// as the cart that can be bought later, carrying over what an earlier cart of the same trial
// knew (its entry, its account, the device's account mark, its home-direct setting and its
// carry-over) where the current state says nothing.
//
//   NopayCartFacts facts{.trialId = 42, .view = &view, .accountKey = key, ...};
//   if (std::optional<NopayTestCart> cart = nopayRememberedCart(facts)) keep(*cart);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/checkout/cart/nopay_test_cart.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"

namespace korvel::app {

struct NopayCartFacts {
  bool handedOver = false;
  std::optional<std::int64_t> trialId;
  // The view just built; required.
  const NopayHomeView* view = nullptr;
  // The status's entry place when the trial runs in pair mode, else none.
  std::optional<NopayPlace> pairEntry;
  std::shared_ptr<const Carryover> carryover;
  // The cart kept so far, of any trial.
  const NopayTestCart* kept = nullptr;
  // Both memories have been read.
  bool memoriesRead = false;
  // The signed-in account's key, empty when signed out.
  std::string accountKey;
  std::optional<bool> deviceHadAccountBeforeTest;
  std::int64_t nowMs = 0;
};

// The cart to keep now, or none when nothing is to be remembered.
std::optional<NopayTestCart> nopayRememberedCart(const NopayCartFacts& facts);

// Whether a cart saved at savedAtMs is still offered at nowMs: at most the cart memory's
// age limit (exactly 7 days still is).
bool nopayTestCartFresh(std::int64_t savedAtMs, std::int64_t nowMs);

}  // namespace korvel::app
