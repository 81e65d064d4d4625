#pragma once

// The shared-exit offer of the test drive's checkout card: for a pair route the user may take
// the exit alone as a shared seat. The offer line quotes the monthly shared price and, when a
// yearly quote exists, the yearly price and what it comes to per month. The answer is a
// translation key with its arguments, so the card can render it in the page's language.
//
//   NopaySharedExitOfferInputs in{.plan = &plan, .offerSharedExit = true, .catalogPrice = fmt};
//   if (auto line = nopaySharedExitOffer(in)) show(texts.tr(line->key, line->args));

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/price/nopay_order_plan.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

struct NopaySharedExitOfferInputs {
  const NopayOrderPlan* plan = nullptr;
  // The checkout is already for the shared tab.
  bool shared = false;
  // The page offers shared exits at all.
  bool offerSharedExit = false;
  // Taken first: the page's pricing of the shared exit package, then the pricing the page
  // loaded for the exit-only package, then the exit-only plan's own.
  std::optional<std::vector<Pricing>> sharedExitPricing;
  std::optional<std::vector<Pricing>> exitPricing;
  // The page's short catalogue form of a price ("4.50" -> "4.5"); the price as it is when empty.
  std::function<std::string(std::string_view)> catalogPrice;
};

struct NopaySharedExitOfferLine {
  std::string key;
  std::map<std::string, std::string> args;

  friend bool operator==(const NopaySharedExitOfferLine&, const NopaySharedExitOfferLine&) = default;
};

std::optional<NopaySharedExitOfferLine> nopaySharedExitOffer(const NopaySharedExitOfferInputs& in);

// An amount with its currency: "$" before it for US dollars or no currency, else the amount,
// a space and the currency code in upper case.
std::string nopayFormatMoney(std::string_view amount, std::string_view currency);

// A pricing's length in months: its term as an integer (1 when it is none), times 12 for a
// period of years.
int nopayPricingMonths(const Pricing& pricing);

}  // namespace korvel::app
