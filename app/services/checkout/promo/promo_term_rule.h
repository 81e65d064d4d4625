#pragma once

// The fixed rules of which promo codes a purchase screen shows for which term, and the text
// of an offer's button.
//
//   std::vector<json::Json> shown = visiblePromoOffers(offers, 12, annualAutoPromoCode(auto, on));
//   std::string label = promoOfferLabel(shown[0]);   // "Spring sale · SPRING20"
//
// Codes are compared trimmed and upper-cased. Introductory codes begin with "START" and are
// not shown for the 12-month term; "YEAR25" and "RENEW25" are automatic codes of the annual
// term only; "NONE" switches the automatic code off.

#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr int kAnnualPromoTermMonths = 12;

// The offers to show for the term, in order: without the introductory codes for the annual
// term, and with the automatic code appended as {"code"[, "percent": its last one or two
// digits]} unless it is empty, one of the offers, or an annual-only code for another term.
std::vector<json::Json> visiblePromoOffers(const std::vector<json::Json>& offers, int termMonths,
                                           std::string_view automaticCode);

// The welcome campaign's text, " · " and the code (" · −N%" after it with a percent) for
// "START20" when that text is translated; else "name · CODE" for a name other than the code;
// else "CODE · −N%" with a percent above 0; else the code.
std::string promoOfferLabel(const json::Json& offer);

bool isAnnualOnlyAutoPromoCode(std::string_view code);

// A code as codes are compared: trimmed and upper-cased.
std::string normalPromoCode(std::string_view code);
// An offer's "code" as text (a value of another kind in its text form; empty when absent).
std::string promoOfferCode(const json::Json& offer);

// The code trimmed and upper-cased when enabled and neither empty nor "NONE"; else empty.
std::string annualAutoPromoCode(std::string_view code, bool enabled);

// True only for the annual term and a code that begins with "START".
bool promoHiddenForTerm(std::string_view code, int termMonths);

}  // namespace korvel::app
