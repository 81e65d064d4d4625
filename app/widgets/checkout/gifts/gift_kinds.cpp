/*
 * Spells out the enum members as fixed strings, which have to be kept in step with the enums by
 * hand.
 */
#include "app/widgets/checkout/gifts/gift_kinds.h"

namespace korvel::app {

std::string toString(GiftPurchaseAvailability availability) {
  switch (availability) {
    case GiftPurchaseAvailability::available: return "GiftPurchaseAvailability.available";
    case GiftPurchaseAvailability::catalogUnavailable: return "GiftPurchaseAvailability.catalogUnavailable";
    case GiftPurchaseAvailability::channelRestricted: return "GiftPurchaseAvailability.channelRestricted";
    case GiftPurchaseAvailability::disabled: return "GiftPurchaseAvailability.disabled";
  }
  // Reached only by a value outside the four members, such as a cast integer; it reads as
  // disabled.
  return "GiftPurchaseAvailability.disabled";
}

std::string toString(GiftBilling billing) {
  return billing == GiftBilling::subscription ? "GiftBilling.subscription" : "GiftBilling.once";
}

}  // namespace korvel::app
