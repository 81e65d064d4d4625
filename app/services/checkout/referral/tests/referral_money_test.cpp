// How much of a purchase the referral balance pays, and how referral amounts are written.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/services/checkout/referral/referral_money.h"

namespace korvel::app {
namespace {

TEST(ReferralBonusAmountTest, PaysInWholeCentsAndLeavesAtLeastOneInCash) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool use;
    double balance;
    double total;
    double paid;
  } cases[] = {
      {true, 10.00, 7.50, 7.50},   // the balance covers the total
      {true, 7.50, 7.50, 7.50},    // exactly
      {true, 4.50, 5.00, 4.00},    // partial: 1.00 stays in cash
      {true, 0.50, 0.80, 0.00},    // a total of 1.00 or less that the balance does not cover
      {true, 0.30, 1.20, 0.20},    // the total less 1.00 is smaller than the balance
      {true, 3.00, 10.00, 3.00},   // the balance is smaller than the total less 1.00
      {true, 0.999, 1.00, 1.00},   // 99.9 cents rounds to a whole 1.00, which covers it
      {true, -5.00, 4.00, 0.00},   // a negative balance counts as none
      {false, 10.00, 7.50, 0.00},  // not used
      {true, inf, 7.50, 0.00},
      {true, 10.00, nan, 0.00},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(referralBonusAmount(c.use, c.balance, c.total), c.paid) << c.balance << " of " << c.total;
  }
}

TEST(ReferralMoneyTest, DollarsWithTwoDecimals) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {{3.5, "$3.50"},   {0, "$0.00"},      {12.346, "$12.35"}, {-2, "$-2.00"},
               {-0.001, "$0.00"}, {1234567.891, "$1234567.89"}, {std::nan(""), "$0.00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(_money(c.amount), c.text) << c.amount;
    EXPECT_EQ("$" + referralAmountDigits(c.amount), c.text) << c.amount;
  }
}

}  // namespace
}  // namespace korvel::app
