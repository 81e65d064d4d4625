/*
 * Turns one entry option into what the subscription page needs and into the texts the user reads.
 * For a paid entry pairEntryOrderProps builds on pairEntryPackage, which finds its region through
 * chosenRegion; for a refused free order pairEntryOrderError hands a refusal that has a reason to
 * pairEntryUnavailableText. No state is kept between calls.
 */
#include "app/pages/pair_entry/order/pair_entry_order.h"

#include <string_view>

namespace korvel::app {

namespace {

// A code that matches no region falls back to the first one, just as an absent code does; null
// means the option has no regions. The pointer refers into option.regions, so it must not outlive
// the option.
const EntryRegion* chosenRegion(const EntryOption& option, const std::optional<std::string>& code) {
  if (code) {
    for (const EntryRegion& region : option.regions) {
      if (region.region == *code) return &region;
    }
  }
  return option.regions.empty() ? nullptr : &option.regions.front();
}

}  // namespace

std::optional<EntryMoney> effectivePrice(const EntryOption& option) {
  if (option.promo.applied && option.promo.price) return option.promo.price;
  return option.price;
}

bool isFreePrice(const std::optional<EntryMoney>& price) { return !price || price->amountMinor == 0; }

VpnPackage pairEntryPackage(const EntryOption& option, const std::optional<std::string>& region) {
  const EntryRegion* chosen = chosenRegion(option, region);
  std::string city;
  // The order spec's region wins over the chosen one; with neither, the city stays empty.
  if (option.order && option.order->region) {
    city = *option.order->region;
  } else if (chosen != nullptr) {
    city = chosen->region;
  }
  const std::string pricingId = option.order ? option.order->pricingId : std::string();
  const std::vector<VpnNameModel> names{{.lang = "ru", .name = chosen != nullptr ? chosen->nameRu : "Россия"},
                                        {.lang = "en", .name = chosen != nullptr ? chosen->nameEn : "Russia"}};
  VpnPackage package;
  package.id = option.order && option.order->groupId ? *option.order->groupId : "RU";
  package.names = names;
  package.cityNames = names;
  package.pricing = {Pricing{.id = pricingId,
                             .price = option.price ? option.price->amount : std::string(),
                             .currency = option.price ? option.price->currency : std::string(),
                             .term = std::to_string(option.term),
                             .period = option.period,
                             .pricingId = pricingId}};
  package.location = city;
  package.rawCityId = city;
  package.ready = 1;
  package.queue = 0;
  package.ruWarning = false;
  return package;
}

SubscriptionPageProps pairEntryOrderProps(const EntryOptions& options, const EntryOption& option,
                                          const std::optional<std::string>& region) {
  SubscriptionPageProps props;
  props.package = pairEntryPackage(option, region);
  if (option.order) props.countryCode = option.order->groupId;
  // Unlike the package's location, this has no fallback to the option's first region: without an
  // order region or a region argument it stays empty.
  props.cityId = option.order && option.order->region ? option.order->region : region;
  props.initialTermMonths = static_cast<int>(option.term);
  props.exitServiceId = static_cast<int>(options.exitServiceId);
  props.promoCode = option.promo.code;
  props.initialSharedTab = option.kind == EntryKind::shared;
  return props;
}

std::string pairEntryUnavailableText(const std::optional<std::string>& reason, const toolkit::l10n::Localizations& texts) {
  // Only a listed reason becomes part of a text key: entry_exists reads pe_unavail_entry_exists,
  // while a reason not listed here shows the generic text.
  static constexpr std::string_view kKnown[] = {"free_quota_exhausted", "shared_no_seats", "no_ru_node",
                                                "free_node_unavailable", "entry_exists", "draxo_required"};
  if (reason) {
    for (std::string_view known : kKnown) {
      if (*reason == known) return texts.tr("pe_unavail_" + std::string(known));
    }
  }
  return texts.tr("pe_unavail_generic");
}

std::string pairEntryOrderError(const std::optional<EntryOrderResult>& result, const toolkit::l10n::Localizations& texts) {
  // A kind_unavailable answer without a reason gets the general order error, not the generic
  // unavailable text.
  if (result && result->code == "kind_unavailable" && result->reason) return pairEntryUnavailableText(result->reason, texts);
  return texts.tr("pe_order_error");
}

std::string pairEntryPeriodLabel(const EntryOption& option, const toolkit::l10n::Localizations& texts) {
  // The year test comes first, so a yearly option ignores its term; otherwise a term of 3 gives
  // the months text with 3, and 1 gives the per-month one.
  if (option.period == "year") return texts.tr("pe_per_year");
  if (option.term > 1) return texts.tr("pe_per_months", {{"months", std::to_string(option.term)}});
  return texts.tr("pe_per_month");
}

}  // namespace korvel::app
