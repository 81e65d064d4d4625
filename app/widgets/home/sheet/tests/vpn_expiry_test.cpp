/*
 * Checks how a service's billing fields and a given moment become an expiry reading: whether it
 * has expired, whether it is in grace, the end date, the days left and automatic renewal. Each
 * table row builds a service from JSON, passes a fixed time as now and compares the whole reading,
 * so no result depends on the clock. Billing time runs three hours ahead of UTC, which is why many
 * rows sit around 21:00 UTC. A separate test covers the raw paid-until text.
 */
#include "app/widgets/home/sheet/vpn_expiry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/widgets/home/sheet/tests/sheet_test_services.h"

namespace korvel::app {
namespace {

using sheet_testing::at;
using sheet_testing::service;

// The rows fill this struct by position, so the order of the fields matters. The defaults let a
// row without a reading stop after the time, and let the others leave out automatic renewal when
// it is false.
struct ExpiryCase {
  const char* name;
  json::Json record;
  const char* now;
  // Unset: no reading.
  std::optional<bool> expired;
  bool inGrace = false;
  const char* endDate = "";
  int daysLeft = 0;
  bool autoRenews = false;
};

class VpnExpiryTest : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(VpnExpiryTest, ReadsBillingTime) {
  const ExpiryCase& c = GetParam();
  const std::optional<VpnExpiry> e = vpnExpiry(*service(c.record), at(c.now));
  // With no reading there is nothing more to compare; the other expected fields keep their
  // defaults.
  if (!c.expired) {
    EXPECT_FALSE(e.has_value());
    return;
  }
  // An ASSERT, because the lines below look inside the optional.
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->expired, *c.expired);
  EXPECT_EQ(e->inGrace, c.inGrace);
  // The end date is a calendar day held as a moment. The rows write it as a date alone, so any
  // time of day left in the result would fail here.
  EXPECT_EQ(e->endDate, at(c.endDate));
  EXPECT_EQ(e->daysLeft, c.daysLeft);
  EXPECT_EQ(e->autoRenews, c.autoRenews);
}

// Days left are calendar days in billing time, not spans of 24 hours: 21:30 UTC on 27 April is
// already 28 April there, so 1 May is 3 days off. The count is separate from expiry. At 21:29 UTC
// on 1 May the billing day is 2 May, giving -1, yet a service paid until 21:30 has not expired.
// Automatic billing goes as far as -3 before it expires. In grace the end date and the count
// follow the access moment; once that passes they return to the paid-until date, 1 May, again -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, VpnExpiryTest,
    ::testing::Values(
        ExpiryCase{"blank_and_unreadable", {{"paid_until", "  "}, {"date_renews", "soon"}}, "2024-04-01T00:00:00Z"},
        ExpiryCase{"renewal_date_when_paid_until_blank",
                   {{"paid_until", " "}, {"date_renews", "2024-05-10"}},
                   "2024-05-01T12:00:00Z",
                   false,
                   false,
                   "2024-05-10",
                   9},
        // A date alone is billing midnight; manual billing ends at the next billing midnight,
        // 21:00 UTC on the day.
        ExpiryCase{"date_only_manual_before_end",
                   {{"paid_until", "2024-05-01"}},
                   "2024-05-01T20:59:59Z",
                   false,
                   false,
                   "2024-05-01",
                   0},
        ExpiryCase{"date_only_manual_at_end",
                   {{"paid_until", "2024-05-01"}},
                   "2024-05-01T21:00:00Z",
                   true,
                   false,
                   "2024-05-01",
                   -1},
        ExpiryCase{"days_count_on_billing_calendar",
                   {{"paid_until", "2024-05-01"}},
                   "2024-04-27T21:30:00Z",
                   false,
                   false,
                   "2024-05-01",
                   3},
        // An unzoned time keeps its fields (read as UTC for the own end): 21:30 UTC.
        ExpiryCase{"unzoned_time_before_own_end",
                   {{"paid_until", "2024-05-01 21:30:00"}},
                   "2024-05-01T21:29:00Z",
                   false,
                   false,
                   "2024-05-01",
                   -1},
        ExpiryCase{"unzoned_time_at_own_end",
                   {{"paid_until", "2024-05-01 21:30:00"}},
                   "2024-05-01T21:30:00Z",
                   true,
                   false,
                   "2024-05-01",
                   -1},
        // A zoned time moves to billing time: 00:30 on 2 May.
        ExpiryCase{"zoned_time_moves_to_billing_date",
                   {{"paid_until", "2024-05-01T21:30:00Z"}},
                   "2024-05-01T12:00:00Z",
                   false,
                   false,
                   "2024-05-02",
                   1},
        ExpiryCase{"offset_text_is_zoned",
                   {{"paid_until", "2024-05-02T00:30:00+0300"}},
                   "2024-05-01T12:00:00Z",
                   false,
                   false,
                   "2024-05-02",
                   1},
        // Automatic billing: expired only 3 days after the paid-until moment.
        ExpiryCase{"automatic_within_three_days",
                   {{"paid_until", "2024-05-01T00:00:00Z"}, {"billing_mode", "auto"}, {"auto_renew", true}},
                   "2024-05-03T23:59:59Z",
                   false,
                   false,
                   "2024-05-01",
                   -3,
                   true},
        ExpiryCase{"automatic_after_three_days",
                   {{"paid_until", "2024-05-01T00:00:00Z"}, {"billing_mode", " Auto "}, {"auto_renew", true}},
                   "2024-05-04T00:00:00Z",
                   true,
                   false,
                   "2024-05-01",
                   -3,
                   true},
        // An empty billing mode counts as manual: no automatic renewal whatever the flag says.
        ExpiryCase{"empty_mode_is_manual",
                   {{"paid_until", "2024-05-01"}, {"billing_mode", ""}, {"auto_renew", true}},
                   "2024-04-30T00:00:00Z",
                   false,
                   false,
                   "2024-05-01",
                   1,
                   false},
        // Grace until the access moment (21:00 UTC on 3 May); the access date is 3 May.
        ExpiryCase{"grace_until_access_moment",
                   {{"paid_until", "2024-05-01"}, {"access_until", "2024-05-04T00:00:00+03:00"}},
                   "2024-05-03T20:59:59Z",
                   false,
                   true,
                   "2024-05-03",
                   0},
        ExpiryCase{"grace_ends_at_access_moment",
                   {{"paid_until", "2024-05-01"}, {"access_until", "2024-05-04T00:00:00+03:00"}},
                   "2024-05-03T21:00:00Z",
                   true,
                   false,
                   "2024-05-01",
                   -3},
        ExpiryCase{"paid_period_running_with_access_after",
                   {{"paid_until", "2024-05-01"}, {"access_until", "2024-05-04T00:00:00+03:00"}},
                   "2024-04-30T10:00:00Z",
                   false,
                   false,
                   "2024-05-01",
                   1}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) { return std::string(info.param.name); });

// Text made of blanks alone counts as missing and gives way to the renewal date, but text with
// content is returned as it stands.
TEST(VpnPaidUntilRawTest, TakesThePaidUntilTextUntrimmedElseTheRenewalDate) {
  // The outer blanks survive, so a caller that needs clean text has to trim it.
  EXPECT_EQ(vpnPaidUntilRaw(*sheet_testing::service({{"paid_until", " 2024-05-01 "}, {"date_renews", "2025-01-01"}})),
            " 2024-05-01 ");
  EXPECT_EQ(vpnPaidUntilRaw(*sheet_testing::service({{"paid_until", " "}, {"date_renews", "2025-01-01"}})),
            "2025-01-01");
}

}  // namespace
}  // namespace korvel::app
