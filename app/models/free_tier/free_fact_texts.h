#pragma once

// The texts that state what the free plan gives: its speed, its devices, the fact chips, and
// the rows of the comparison of the free, shared and personal plans.
//
//   std::vector<std::string> chips = freeFactChips(texts, caps.limits);
//   std::string subtitle = freeOfferSubtitle(texts, caps.limits);
//   for (const FreeTariffRow& row : freeTariffRows(texts, caps.limits, "$3.99", std::nullopt)) ...

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "free_chip_speed" with "rate" = the limits' rate (0 without limits).
std::string freeRateText(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits);
// "free_chip_one_device" for one device (also without limits), else "free_chip_devices" with "devices".
std::string freeDevicesText(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits);
// In order: "shared_vpn_draxo_only", the rate, "free_chip_traffic" (only without a traffic cap),
// the devices, "free_chip_shared_ip", then "free_chip_period" with "days" (30 without limits)
// or, once a paid purchase lifted the period, "free_chip_period_unlocked".
std::vector<std::string> freeFactChips(const toolkit::l10n::Localizations& texts,
                                       const std::optional<FreeVpnLimits>& limits);
// "free_offer_subtitle" with "clients" = the limits' client count (0 without limits).
std::string freeOfferSubtitle(const toolkit::l10n::Localizations& texts, const std::optional<FreeVpnLimits>& limits);

// The plans' column headings, shown untranslated.
inline constexpr std::array<const char*, 3> kFreeTariffPlans{"FREE", "SHARED", "PERSONAL"};

// One row of the plan comparison: its label and the free, shared and personal cells.
struct FreeTariffRow {
  std::string label;
  std::array<std::string, 3> cells;
  bool operator==(const FreeTariffRow&) const = default;
};

// Speed, clients, IP, protocols, period and price, in that order. A paid price cell is
// "free_compare_price_month" with the price when one is given, else "free_compare_paid".
std::vector<FreeTariffRow> freeTariffRows(const toolkit::l10n::Localizations& texts,
                                          const std::optional<FreeVpnLimits>& limits,
                                          const std::optional<std::string>& sharedPrice,
                                          const std::optional<std::string>& personalPrice);

}  // namespace korvel::app
