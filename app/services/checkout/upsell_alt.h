#pragma once

// UpsellAlt: the paid alternative a purchase or announcement link asks to offer beside the
// free tier (its "alt" query value), and upsellAltOf, which reads it.
//
//   std::optional<UpsellAlt> alt = upsellAltOf(text::Url::parse("korvelvpn://buy?alt=Trial"));
//   // UpsellAlt::trial

#include <optional>

#include "lib/text/url.h"

namespace korvel::app {

enum class UpsellAlt { personal, trial };

// The link's first "alt" query value, trimmed and in lower case: "trial" or "personal";
// none for another value, a link without one, or no link.
std::optional<UpsellAlt> upsellAltOf(const std::optional<text::Url>& link);

}  // namespace korvel::app
