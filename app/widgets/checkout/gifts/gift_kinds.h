#pragma once

// The kinds the gift screens decide by. GiftPurchaseAvailability: whether gifts can be bought
// now (available; the gift catalogue failed to load or offers no way to pay; the store route
// applies but the store sells no gift now; gifts are switched off). GiftBilling: a gift paid
// once, or a gift subscription that renews. Their text form is the type's name, a point and
// the member's name ("GiftBilling.once").

#include <string>

namespace korvel::app {

enum class GiftPurchaseAvailability { available, catalogUnavailable, channelRestricted, disabled };
enum class GiftBilling { once, subscription };

std::string toString(GiftPurchaseAvailability availability);
std::string toString(GiftBilling billing);

}  // namespace korvel::app
