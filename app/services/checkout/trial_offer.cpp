#include "app/services/checkout/trial_offer.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

bool isCryptoOnlyCheckoutCountry(std::string_view country) {
  return text::asciiUpper(text::trimUnicodeSpace(country)) == "IR";
}

}  // namespace korvel::app
