#pragma once

// NopayPriceStrings: the price lines of a kept route — what one VPN service or a pair costs
// a month, the 7-day trial, or that the price is shown before payment. Each answers none when
// the price it needs is missing, unless it has a wording for that case. Lines about a pair's
// entry say "in your country" when the entry lies in the user's own country (entryHome), else
// "near you", under the key with "_near" added.
//
//   NopayPriceStrings prices{.inputs = offerState.priceInputs(""), .entryHome = view.entryHome};
//   if (std::optional<NopayPriceLine> line = prices.keepOne()) show(*line);

#include <optional>

#include "app/features/nopay/price/nopay_price_inputs.h"
#include "app/features/nopay/price/nopay_price_line.h"

namespace korvel::app {

struct NopayPriceStrings {
  NopayPriceInputs inputs;
  bool entryHome = true;

  std::optional<NopayPriceLine> afterTestOne() const;
  std::optional<NopayPriceLine> afterTestPair() const;
  // Without a price: the store shows it before payment.
  std::optional<NopayPriceLine> keepOne() const;
  // Without a price: it is shown before payment.
  std::optional<NopayPriceLine> keepPair() const;
  std::optional<NopayPriceLine> keepPairShort() const;
  // With a trial and a price of one service: the store's trial, else the gateway's (card
  // and the Russian fast payment system for a Russian gateway, else card).
  std::optional<NopayPriceLine> trial() const;
  // The gateway's trial on both services of a pair, when the hint offers a pair and a trial.
  std::optional<NopayPriceLine> pairTrial() const;
  std::optional<NopayPriceLine> perMonthOne() const;
  std::optional<NopayPriceLine> perMonthPair() const;
  // When the hint offers a pair.
  std::optional<NopayPriceLine> pairFootnote() const;

  friend bool operator==(const NopayPriceStrings&, const NopayPriceStrings&) = default;
};

}  // namespace korvel::app
