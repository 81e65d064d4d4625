#pragma once

// promoFailure: the text of a promo refusal. Each refusal code the backend sends for a promo
// code is also its own translation key; any other answer reads as "promo_unavailable".
//
//   show(promoFailure(reply.data));   // {"error_code": "promo_expired"} -> tr("promo_expired")
//
// Only the body's "error_code" counts (not "code").

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

// True for the promo refusal codes that are their own text keys.
bool isPromoFailureCode(std::string_view code);

// Translated.
std::string promoFailure(const json::Json& body);

}  // namespace korvel::app
