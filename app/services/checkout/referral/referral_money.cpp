/*
 * Works out the balance's share of a purchase in whole cents, and writes amounts as text with two
 * decimals.
 */
#include "app/services/checkout/referral/referral_money.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace korvel::app {

namespace {

// Rounding matters because 4.35 * 100.0 falls just below 435 in binary; truncating would lose a
// cent. The amount must be finite, which the caller checks first.
std::int64_t cents(double amount) { return std::max<std::int64_t>(0, std::llround(amount * 100.0)); }

}  // namespace

double referralBonusAmount(bool useBalance, double balance, double total) {
  if (!useBalance || !std::isfinite(balance) || !std::isfinite(total)) return 0;
  const std::int64_t balanceCents = cents(balance);
  const std::int64_t totalCents = cents(total);
  if (balanceCents >= totalCents) return static_cast<double>(totalCents) / 100.0;
  // For a total of 0.80 and a balance of 0.50, 80 - 100 is -20, so the outer max gives 0 and the
  // balance pays nothing.
  const std::int64_t paid = std::max<std::int64_t>(0, std::min(balanceCents, totalCents - 100));
  return static_cast<double>(paid) / 100.0;
}

std::string _money(double amount) { return "$" + referralAmountDigits(amount); }

std::string referralAmountDigits(double amount) {
  // Without this, snprintf would write "nan" or "inf".
  if (!std::isfinite(amount)) amount = 0;
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.2f", amount);
  std::string text = digits;
  // A tiny negative amount rounds to zero and is written without its sign.
  if (text == "-0.00") text = "0.00";
  return text;
}

}  // namespace korvel::app
