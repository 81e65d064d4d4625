#pragma once

// How an order call writes a referral amount (US dollars): as a JSON number holding the
// amount in whole cents, so that the text on the wire is the exact decimal ("3.3", never
// "3.3000000000000003" for 1.10 times 3).
//
//   body["expected_checkout_total"] = referralWireAmount(1.10 * 3);   // 3.3

#include "lib/json/json.h"

namespace korvel::app {

// The amount rounded half away from zero to whole cents; 0 when it is not finite.
json::Json referralWireAmount(double amount);

}  // namespace korvel::app
