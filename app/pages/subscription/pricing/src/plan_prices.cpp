/*
 * Takes prices as text, calculates with them as doubles and writes them back as text, so a value
 * that does not parse has to be settled before each calculation. webTotal turns it into 0,
 * webPlanAmount returns it untouched, and the saving functions pass it on as an absent number.
 * webMonthlyPrice supplies the base that webBestValue compares each plan with.
 */
#include "app/pages/subscription/pricing/plan_prices.h"

#include <charconv>
#include <cmath>

#include "app/models/catalog_price.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/store/per_month_price.h"
#include "app/widgets/checkout/referral/plan_saving.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The shortest text that reads back as the same number ("29.97", "96").
std::string plainDecimal(double value) {
  char buffer[64];
  // Without a precision argument to_chars writes the shortest round-trip form, at most 24
  // characters for a double, so the buffer always suffices and the error code need not be read.
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

}  // namespace

std::optional<double> parsePriceNumber(std::string_view text) { return text::realNumber(text::trim(text)); }

int webLocationCount(const SubscriptionPageState& page) {
  return page._webRecurring ? page._webQuantity : oneTimeCount(page);
}

std::string webTotal(const Pricing& plan, int count) {
  const double price = parsePriceNumber(plan.price).value_or(0.0);
  return formatCatalogPrice(plainDecimal(price * count));
}

std::string webPlanAmount(const SubscriptionPageState& page, const std::string& amount) {
  const std::optional<double> number = parsePriceNumber(amount);
  const int count = webLocationCount(page);
  // A single location keeps the backend's own spelling: "9.90" stays "9.90", while two locations
  // give "19.8" because the product is written in its shortest form.
  if (!number || count < 2) return amount;
  return plainDecimal(*number * count);
}

std::optional<std::string> webMonthlyPrice(const std::vector<Pricing>& plans, const Pricing& plan) {
  for (const Pricing& p : plans) {
    // The currency must match exactly, so a EUR plan is never measured against a USD month. With
    // several one-month plans in one currency the first in the list wins.
    if (pricingMonths(p) == 1 && p.currency == plan.currency) return p.price;
  }
  return std::nullopt;
}

std::optional<std::string> termValue(const toolkit::l10n::Localizations& texts, const std::string& amount,
                                     const std::string& currency, const std::optional<std::string>& monthlyPrice,
                                     int months, const std::optional<std::string>& priceTemplate) {
  (void)priceTemplate;  // Only store prices carry a template; web prices are written in the currency's form.
  const std::optional<double> base = monthlyPrice ? parsePriceNumber(*monthlyPrice) : std::nullopt;
  // An amount of 96 for 12 months is 8 a month against a base of 10. When either price is missing
  // or unparsable there is nothing to compare and the whole line is left out.
  const std::optional<PlanSaving> saving = planSaving(base, months, parsePriceNumber(amount));
  if (!saving) return std::nullopt;
  return texts.tr("annual_per_month", {{"price", formatPerMonthFallback(currency, saving->perMonth)}}) + " \u00B7 " +
         texts.tr("annual_saving", {{"percent", std::to_string(saving->percent)}});
}

std::optional<Pricing> webBestValue(const std::vector<Pricing>& plans) {
  std::vector<PlanValueEntry> entries;
  entries.reserve(plans.size());
  for (const Pricing& p : plans) {
    const std::optional<std::string> monthly = webMonthlyPrice(plans, p);
    // Every plan gets an entry, even without a base or a readable price, so that the index
    // returned by bestSavingTerm also fits `plans`.
    entries.push_back({.monthlyBase = monthly ? parsePriceNumber(*monthly) : std::nullopt,
                       .months = pricingMonths(p),
                       .total = parsePriceNumber(p.price)});
  }
  const std::optional<std::size_t> best = bestSavingTerm(entries);
  if (!best) return std::nullopt;
  return plans[*best];
}

std::string webPlanPriceText(const SubscriptionPageState& page, const Pricing& plan, int count) {
  std::string price;
  // The count is tested before the tariff, so several locations show a catalogue total on the
  // shared tariff too; the short shared form is for a single one.
  if (count > 1) {
    price = webTotal(plan, count);
  } else if (page._sharedTier) {
    price = formatSharedCatalogPrice(plan.price);
  } else {
    price = formatCatalogPrice(text::trim(plan.price));
  }
  return price + " " + plan.currency;
}

}  // namespace korvel::app
