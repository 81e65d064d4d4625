/*
 * Turns the shared-seat quotes inside a pricing list into the key and arguments of one offer line.
 * The route is checked first, then one list is picked, its usable quotes become candidates sorted
 * by length, and the monthly and yearly texts are drawn from those. Nothing is kept between calls.
 */
#include "app/features/nopay/checkout/card/nopay_shared_exit_offer.h"

#include <algorithm>
#include <cstdio>

#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The quote pointer leads into the chosen pricing list, which the inputs or the plan own, so a
// candidate is good only during the call.
struct Candidate {
  const SharedVpnQuote* quote;
  int months;
};

// A list that is present wins even when it is empty. The last step dereferences the plan and its
// exit-only plan, so both must have been checked before.
const std::vector<Pricing>* chosenPricing(const NopaySharedExitOfferInputs& in) {
  if (in.sharedExitPricing) return &*in.sharedExitPricing;
  if (in.exitPricing) return &*in.exitPricing;
  return &in.plan->exitOnly->package.pricing;
}

std::string catalogue(const NopaySharedExitOfferInputs& in, std::string_view price) {
  return in.catalogPrice ? in.catalogPrice(price) : std::string(text::trim(price));
}

}  // namespace

std::string nopayFormatMoney(std::string_view amount, std::string_view currency) {
  const std::string code = text::asciiUpper(text::trim(currency));
  if (code.empty() || code == "USD") return "$" + std::string(amount);
  return std::string(amount) + " " + code;
}

int nopayPricingMonths(const Pricing& pricing) {
  std::optional<std::int64_t> term = text::integerText(text::trim(pricing.term));
  // Terms beyond a century are not real offers; they count as one month rather than overflow.
  int months = term && *term > 0 && *term <= 1200 ? static_cast<int>(*term) : 1;
  // The prefix match takes "Years" as well as "year": term "1" then gives 12 months.
  if (text::startsWithIgnoringAsciiCase(pricing.period, "year")) months *= 12;
  return months;
}

std::optional<NopaySharedExitOfferLine> nopaySharedExitOffer(const NopaySharedExitOfferInputs& in) {
  if (!in.offerSharedExit || in.shared || !in.plan || !in.plan->pair || !in.plan->exitOnly) return std::nullopt;
  std::vector<Candidate> candidates;
  for (const Pricing& pricing : *chosenPricing(in)) {
    if (!pricing.sharedVpn || !pricing.sharedVpn->available || text::isBlank(pricing.sharedVpn->price)) continue;
    candidates.push_back({&*pricing.sharedVpn, nopayPricingMonths(pricing)});
  }
  if (candidates.empty()) return std::nullopt;
  // The stable sort keeps list order among equal lengths, so the first listed 1-month or 12-month
  // quote is the one found below.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.months < b.months; });

  auto monthly = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.months == 1; });
  // Without a 1-month quote the shortest one stands in: of 6 and 3 months, the 3-month price.
  const Candidate& month = monthly != candidates.end() ? *monthly : candidates.front();
  const std::string monthText = nopayFormatMoney(catalogue(in, month.quote->price), month.quote->currency);

  auto yearly = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.months == 12; });
  if (yearly != candidates.end()) {
    std::optional<double> year = text::realNumber(text::trim(yearly->quote->price));
    if (year && *year > 0) {
      char from[64];
      // The share is worked out from the raw price and skips the catalogue form, so 24 a year
      // shows as "2.00" and 23.90 as "1.99".
      std::snprintf(from, sizeof from, "%.2f", *year / 12.0);
      return NopaySharedExitOfferLine{
          .key = "nopay.a4.shared_exit_offer",
          .args = {{"from", nopayFormatMoney(from, yearly->quote->currency)},
                   {"year", nopayFormatMoney(catalogue(in, yearly->quote->price), yearly->quote->currency)},
                   {"month", monthText}}};
    }
  }
  return NopaySharedExitOfferLine{.key = "nopay.a4.shared_exit_offer_monthly", .args = {{"month", monthText}}};
}

}  // namespace korvel::app
