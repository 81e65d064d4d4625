/*
 * Picks the upsell alternative out of a link's query, where the first field named "alt" decides
 * and its value may vary in case and outer blanks.
 */
#include "app/services/checkout/upsell_alt.h"

#include <string>

#include "lib/text/percent_encoding.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

std::optional<UpsellAlt> upsellAltOf(const std::optional<text::Url>& link) {
  if (!link || !link->query()) return std::nullopt;
  for (const auto& [name, value] : text::queryFields(*link->query())) {
    if (name != "alt") continue;
    const std::string alt = text::trimmedAsciiLower(value);
    if (alt == "trial") return UpsellAlt::trial;
    if (alt == "personal") return UpsellAlt::personal;
    // An unknown value ends the search: "alt=x&alt=trial" gives none.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvel::app
