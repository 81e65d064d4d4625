/*
 * Gives each price state its fixed word.
 */
#include "app/features/nopay/store/nopay_store_price_result.h"

namespace korvel::app {

std::string_view wireName(NopayPriceState state) {
  switch (state) {
    case NopayPriceState::fresh:
      return "fresh";
    case NopayPriceState::cached:
      return "cached";
    case NopayPriceState::skeleton:
      return "skeleton";
    case NopayPriceState::missing:
      return "missing";
  }
  // Only a value cast from outside the four enumerators gets here; it reads as no price.
  return "missing";
}

}  // namespace korvel::app
