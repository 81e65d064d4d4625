#pragma once

// The small labels of the purchase and subscription screens: a plan's term in months, a
// number of slots, and the display name of a shared tariff.
//
//   planDurationLabel(texts, 12)              // "12 months" ("zel_duration.month.other")
//   recurrenceLabel(texts, 1)                 // "every month"; 3: "every 3 months"
//   slotCountLabel(texts, 3)                  // "3 locations" ("recurring_slots.other")
//   sharedTariffDisplayLabel(" SHARED VPN ", true) == "SHARED"

#include <cstdint>
#include <string>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::string planDurationLabel(const toolkit::l10n::Localizations& texts, std::int64_t months);

// How often a term of that many months recurs, as a person says it: "renewal_every_month"
// for one month, else the plural "renewal_every_months" of the count.
std::string recurrenceLabel(const toolkit::l10n::Localizations& texts, std::int64_t months);

std::string slotCountLabel(const toolkit::l10n::Localizations& texts, std::int64_t count);

// "SHARED" for a shared tariff whose name, trimmed, is exactly "SHARED VPN"; otherwise the
// name as it stands.
std::string sharedTariffDisplayLabel(const std::string& name, bool shared);

}  // namespace korvel::app
