#pragma once

// The texts the trouble-shooter page says about one solution: its title, its paragraphs,
// its icon, its one-line description, the word that ends the device keys, the price of what
// it would buy and what the backend already tested.
//
//   kindTitle(texts, solution, placeName)             // "Switch to WireGuard"
//   kindBody(texts, solution, placeName, fromRussia)  // one text per paragraph
//   kindIcon(AutofixKind::changeLocation)             // a map pin
//   kindShort(texts, solution)                        // "" for none
//   deviceReason(solution) == "signin"                // "generic" outside the device reasons
//   price(context, purchase)                          // "4,99 €" in German
//   testedLabel(texts, "rtt", solution, false)        // "Server answers in 42 ms", or none
//
// Place names come from the routine the page hands in; an absent place is named "".

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/autofix/autofix_kind.h"
#include "app/models/autofix/autofix_place.h"
#include "app/models/autofix/autofix_purchase.h"
#include "app/models/autofix/autofix_solution.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app::autofix_page {

// Names a place in the page's language.
using PlaceName = std::function<std::string(const AutofixPlace&)>;

// The place's name, or "" when there is no place (or no routine).
std::string nameOf(const PlaceName& placeName, const std::optional<AutofixPlace>& place);

std::string kindTitle(const toolkit::l10n::Localizations& texts, const AutofixSolution& solution,
                      const PlaceName& placeName);
std::vector<std::string> kindBody(const toolkit::l10n::Localizations& texts, const AutofixSolution& solution,
                                  const PlaceName& placeName, bool fromRussia);
toolkit::ui::IconData kindIcon(AutofixKind kind);
std::string kindShort(const toolkit::l10n::Localizations& texts, const AutofixSolution& solution);

// "signin", "extension", "app_location", "busy", "permission", "key"; "generic" for any
// other reason.
std::string_view deviceReason(const AutofixSolution& solution);

// The amount as money in the context's language and the purchase's currency ("USD" when it
// has none); when the price is no number or the formatter refuses, the price text and the
// currency code as they came.
std::string price(toolkit::ui::BuildContext& context, const AutofixPurchase& purchase);
std::string price(const toolkit::l10n::Locale& locale, const AutofixPurchase& purchase);

// The line for one code of the solution's `tested` list; none for a code that has no line.
std::optional<std::string> testedLabel(const toolkit::l10n::Localizations& texts, std::string_view code,
                                       const AutofixSolution& solution, bool fromRussia);

}  // namespace korvel::app::autofix_page
