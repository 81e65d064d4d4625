/*
 * Builds the translated texts for the free plan's facts and for the comparison of the three plans,
 * with fallback numbers when the limits are absent. The chips and the comparison rows share
 * freeRateText and periodOf, so both state the same speed and period. Nothing is stored between
 * calls; each result depends on the arguments alone.
 */
#include "app/models/free_tier/free_fact_texts.h"

namespace korvel::app {

namespace {

// Presence decides, not the amount: FreeVpnLimits::fromJson stores only numbers above 0 here.
// Absent limits also read as no cap.
bool hasTrafficCap(const std::optional<FreeVpnLimits>& limits) { return limits && limits->trafficLimitBytes; }

std::string periodOf(const std::optional<FreeVpnLimits>& limits) {
  return std::to_string(limits ? limits->periodDays : FreeVpnLimits::kDefaultPeriodDays);
}

std::string priceCell(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& price) {
  return price ? texts.tr("free_compare_price_month", {{"price", *price}}) : texts.tr("free_compare_paid");
}

}  // namespace

std::string freeRateText(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits) {
  return texts.tr("free_chip_speed", {{"rate", std::to_string(limits ? limits->rateMbps : 0)}});
}

std::string freeDevicesText(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits) {
  const std::int64_t devices = limits ? limits->devices : 1;
  if (devices == 1) return texts.tr("free_chip_one_device");
  // The count goes to plural as a double, but the placeholder is filled from the integer, so 3
  // reads "3" and not "3.000000".
  return texts.plural("free_chip_devices", static_cast<double>(devices), {{"devices", std::to_string(devices)}});
}

std::vector<std::string> freeFactChips(const toolkit::l10n::Localizations& texts,
                                       const std::optional<FreeVpnLimits>& limits) {
  std::vector<std::string> chips{texts.tr("shared_vpn_draxo_only"), freeRateText(texts, limits)};
  // A capped plan gets five chips and an uncapped one six, so the later chips have no fixed index.
  if (!hasTrafficCap(limits)) chips.push_back(texts.tr("free_chip_traffic"));
  chips.push_back(freeDevicesText(texts, limits));
  chips.push_back(texts.tr("free_chip_shared_ip"));
  if (limits && limits->freeUnlockedByPaid) {
    chips.push_back(texts.tr("free_chip_period_unlocked"));
  } else {
    chips.push_back(texts.tr("free_chip_period", {{"days", periodOf(limits)}}));
  }
  return chips;
}

std::string freeOfferSubtitle(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits) {
  return texts.tr("free_offer_subtitle", {{"clients", std::to_string(limits ? limits->maxClients : 0)}});
}

std::vector<FreeTariffRow> freeTariffRows(const toolkit::l10n::Localizations& texts,
                                          const std::optional<FreeVpnLimits>& limits,
                                          const std::optional<std::string>& sharedPrice,
                                          const std::optional<std::string>& personalPrice) {
  // The free rate also fills the shared plan's speed cell, through the "rate" argument of its
  // text.
  const std::string rate = std::to_string(limits ? limits->rateMbps : 0);
  const std::string clients = std::to_string(limits ? limits->maxClients : 0);
  // Cells must stay in the order of kFreeTariffPlans. All three are plain strings, so a swapped
  // pair would still compile and show under the wrong heading.
  return {
      {texts.tr("free_compare_speed"),
       {freeRateText(texts, limits), texts.tr("free_compare_shared_speed", {{"rate", rate}}),
        texts.tr("free_compare_personal_speed")}},
      {texts.tr("free_compare_clients"),
       {texts.tr("free_compare_free_clients", {{"clients", clients}}), texts.tr("free_compare_shared_clients"),
        texts.tr("free_compare_personal_clients")}},
      {texts.tr("free_compare_ip"),
       {texts.tr("free_compare_ip_shared"), texts.tr("free_compare_ip_shared"), texts.tr("free_compare_ip_own")}},
      {texts.tr("free_compare_protocols"), {"DRAXO", "DRAXO", texts.tr("free_compare_protocols_any")}},
      {texts.tr("free_compare_period"),
       {texts.tr("free_compare_period_free", {{"days", periodOf(limits)}}), texts.tr("free_compare_period_paid"),
        texts.tr("free_compare_period_personal")}},
      {texts.tr("free_compare_price"),
       {texts.tr("free_no_payment"), priceCell(texts, sharedPrice), priceCell(texts, personalPrice)}},
  };
}

}  // namespace korvel::app
