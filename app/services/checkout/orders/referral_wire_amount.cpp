#include "app/services/checkout/orders/referral_wire_amount.h"

#include <cmath>
#include <cstdint>

namespace korvel::app {

json::Json referralWireAmount(double amount) {
  if (!std::isfinite(amount)) return json::Json(0.0);
  const std::int64_t cents = std::llround(amount * 100.0);
  // The quotient of two exact values is the double nearest the decimal, which the writer
  // prints as that decimal's shortest form.
  return json::Json(static_cast<double>(cents) / 100.0);
}

}  // namespace korvel::app
