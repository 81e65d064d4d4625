#pragma once

// The referral balance at checkout: how much of a purchase the balance pays, and how
// referral amounts (US dollars) are written.
//
//   referralBonusAmount(true, 4.50, 5.00) == 4.00   // a partial payment leaves 1.00 in cash
//   _money(3.5) == "$3.50";   _money(-2) == "$-2.00"

#include <string>

namespace korvel::app {

// The part of `total` paid from `balance` (both in whole currency units): 0 when the balance
// is not used or either value is not finite; the whole total when the balance covers it;
// otherwise the smaller of the balance and the total less 1.00 (never below 0), so that a
// partial payment leaves at least 1.00 to pay in cash. Computed in whole cents.
double referralBonusAmount(bool useBalance, double balance, double total);

// "$" and the amount with exactly two decimals; a negative amount as "$-" and its digits.
std::string _money(double amount);

// The amount with exactly two decimals and no sign of currency ("12.50"), as _money writes
// its digits (an amount that rounds to zero has no minus sign; one that is not finite is 0).
std::string referralAmountDigits(double amount);

}  // namespace korvel::app
