/*
 * Both functions walk a fixed order of sources and take the first that has a value; with no source
 * left they return none instead of an empty text or a default country.
 */
#include "app/features/nopay/checkout/keep/nopay_keep_plan_inputs.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::string> nopayPriceShown(const std::optional<NopayPriceStrings>& prices,
                                           const std::optional<NopayOrderPlan>& plan) {
  std::optional<std::string> text;
  if (prices) {
    // A pair plan without a pair price falls through to the single price below.
    if (plan && plan->pair) text = prices->inputs.pairPrice();
    if (!text) text = prices->inputs.onePrice();
  }
  if (!text && plan && !plan->package.pricing.empty()) {
    const Pricing& first = plan->package.pricing.front();
    text = first.price + " " + first.currency;
  }
  if (text && text->size() > kNopayPriceShownChars) text->resize(kNopayPriceShownChars);
  return text;
}

std::optional<CarryoverDirect> nopayTestedDirect(const NopayHomeView& view, const std::optional<NopayTestCart>& cart) {
  const std::string code = text::asciiUpper(text::trim(view.homeCountryCode));
  // Normalised before comparing, so " unknown " also falls through to the cart's setting.
  if (!code.empty() && code != "UNKNOWN") return CarryoverDirect{.country = code, .on = view.localDirect};
  if (cart && cart->direct) return cart->direct;
  return std::nullopt;
}

}  // namespace korvel::app
