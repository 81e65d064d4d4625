#pragma once

// The small labels of the purchase and subscription screens: a plan's term in months, a
// number of slots, and the display name of a shared tariff.
//
//   planDurationLabel(texts, 12)              // "12 months" ("zel_duration.month.other")
//   slotCountLabel(texts, 3)                  // "3 locations" ("recurring_slots.other")
//   sharedTariffDisplayLabel(" SHARED VPN ", true) == "SHARED"

#include <cstdint>
#include <string>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::string planDurationLabel(const toolkit::l10n::Localizations& texts, std::int64_t months);

std::string slotCountLabel(const toolkit::l10n::Localizations& texts, std::int64_t count);

// "SHARED" for a shared tariff whose name, trimmed, is exactly "SHARED VPN"; otherwise the
// name as it stands.
std::string sharedTariffDisplayLabel(const std::string& name, bool shared);

}  // namespace korvel::app
