#include "app/services/checkout/slots/checkout_labels.h"

#include "app/services/checkout/slots/plural_label.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::string planDurationLabel(const toolkit::l10n::Localizations& texts, std::int64_t months) {
  return pluralLabel(texts, "zel_duration.month", months);
}

std::string recurrenceLabel(const toolkit::l10n::Localizations& texts, std::int64_t months) {
  // Exactly one month has its own words ("every month"), as "=1" does in a plural message;
  // other counts take their language's plural form (Russian 21 is "one": "каждый 21 месяц").
  if (months == 1) return texts.tr("renewal_every_month");
  return pluralLabel(texts, "renewal_every_months", months);
}

std::string slotCountLabel(const toolkit::l10n::Localizations& texts, std::int64_t count) {
  return pluralLabel(texts, "recurring_slots", count);
}

std::string sharedTariffDisplayLabel(const std::string& name, bool shared) {
  if (shared && text::trim(name) == "SHARED VPN") return "SHARED";
  return name;
}

}  // namespace korvel::app
