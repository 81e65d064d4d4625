#include "app/services/checkout/cancel/money_floor.h"

#include <cmath>
#include <cstdint>

namespace korvel::app {

std::string formatMoneyFloor(double amount) {
  if (!std::isfinite(amount) || amount <= 0) return "0";
  // Amounts beyond what whole cents in 64 bits hold are not money the backend sends.
  constexpr double kMaxCents = 9.0e17;
  // The small addition keeps an amount such as 0.29 (stored as 0.28999...) at 29 cents.
  const double cents = std::floor(amount * 100 + 0.000001);
  if (cents > kMaxCents) return "0";
  const auto whole = static_cast<std::int64_t>(cents) / 100;
  const auto rest = static_cast<std::int64_t>(cents) % 100;
  if (rest == 0) return std::to_string(whole);
  return std::to_string(whole) + (rest < 10 ? ".0" : ".") + std::to_string(rest);
}

}  // namespace korvel::app
