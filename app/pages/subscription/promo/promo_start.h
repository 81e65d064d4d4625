#pragma once

// Where the page's promo code comes from at start: the opener's promoCode argument and the
// pending promo link. initState calls startPromo after the initial tariff is chosen.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

// The promoCode argument (trimmed, upper-cased) becomes the linked code; then the pending link
// is read (onPendingPromoLink when it arrives) and the code synced to the term.
void startPromo(SubscriptionPageState& page);

// A pending link code that arrives while the cart holds no code or only the automatic one
// becomes the linked code; the quote and the applied code are dropped.
void onPendingPromoLink(SubscriptionPageState& page, const std::optional<std::string>& code);

// The pending link code is cleared (the user emptied the code or paid without it).
void clearPendingPromoLink();

}  // namespace korvel::app
