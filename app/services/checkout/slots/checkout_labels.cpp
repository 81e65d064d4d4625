#include "app/services/checkout/slots/checkout_labels.h"

#include "app/services/checkout/slots/plural_label.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::string planDurationLabel(const toolkit::l10n::Localizations& texts, std::int64_t months) {
  return pluralLabel(texts, "zel_duration.month", months);
}

std::string slotCountLabel(const toolkit::l10n::Localizations& texts, std::int64_t count) {
  return pluralLabel(texts, "recurring_slots", count);
}

std::string sharedTariffDisplayLabel(const std::string& name, bool shared) {
  if (shared && text::trim(name) == "SHARED VPN") return "SHARED";
  return name;
}

}  // namespace korvel::app
