/*
 * Checks the texts and tags shown for a VPN route: the line about its end, the tags, the address,
 * the search text and the combined details. VpnRouteLabels is built from a route, a set of texts
 * and a fixed moment, and the tests then read its answers. The table covers the end line together
 * with the tags, since both depend on the same billing state; the tests after it each take one of
 * the other facts.
 */
#include "app/widgets/home/sheet/vpn_route_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/tests/widget_test_support.h"

namespace korvel::app {
namespace {

using sheet_testing::at;
using sheet_testing::service;

// A small set of texts with short English wording, so expected strings can be written out in full.
// The {} in a text is where a date, a day count or an address goes.
std::shared_ptr<const toolkit::l10n::Localizations> testTexts(const std::string& language = "en") {
  return widget_testing::texts({{"external_server_billing", "Billed by your provider"},
                                {"service_forever", "Forever"},
                                {"vpn_sheet_until", "Until {}"},
                                {"vpn_sheet_expired_on", "Expired {}"},
                                {"vpn_sheet_expired", "Expired"},
                                {"vpn_sheet_expires_today", "Expires today"},
                                {"vpn_sheet_expires_in", "Expires in {} d"},
                                {"vpn_sheet_payment_issue", "Payment issue"},
                                {"vpn_sheet_trial", "Trial until {}"},
                                {"split_tunneling_chip", "Split"},
                                {"vpn_sheet_ip", "IP {}"}},
                               language);
}

// Reduces the tags to their codes, in order. The expiring tag also keeps its text, since the same
// code may say "today" or give a number of days; for other tags the wording is not checked.
std::vector<std::string> codes(const VpnRouteLabels& labels) {
  std::vector<std::string> out;
  for (const VpnTag& tag : labels.tags()) out.push_back(tag.code + (tag.code == "expiring" ? ":" + tag.text : ""));
  return out;
}

// An unset until means that no end line is shown at all, which differs from an empty one. The tags
// are compared as a list, so their order counts too.
struct LabelCase {
  const char* name;
  json::Json record;
  const char* now;
  std::optional<std::string> until;
  std::vector<std::string> tags;
};

class VpnRouteLabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(VpnRouteLabelsTest, UntilAndTags) {
  const LabelCase& c = GetParam();
  // The route carries just a service here, so each tag in the table comes from the record and the
  // moment.
  const VpnRouteLabels labels({.service = service(c.record)}, *testTexts(), at(c.now));
  EXPECT_EQ(labels.until(), c.until);
  EXPECT_EQ(codes(labels), c.tags);
}

// Expiring begins at 3 days left: on 30 April, 3 May is tagged and 4 May is not. Automatic renewal
// and the free tier suppress it before the end. Grace changes this: a free service is tagged,
// automatic renewal is tagged only with a billing issue, and the limit of 3 days no longer holds,
// as "Expires in 7 d" shows. An external service gets no expiry tag, but keeps payment, trial and
// split. A guest sees the bare renewal date, without "Until", and no payment or trial tag; a
// company service without a renewal date has no end line.
INSTANTIATE_TEST_SUITE_P(
    Cases, VpnRouteLabelsTest,
    ::testing::Values(
        LabelCase{"external_shows_provider_billing_and_other_tags",
                  {{"access", "external"},
                   {"paid_until", "2024-05-01"},
                   {"billing_issue", "card_declined"},
                   {"trial_until", "2024-06-01T00:00:00Z"},
                   {"split_tunneling", true}},
                  "2024-04-30T00:00:00Z",
                  "Billed by your provider",
                  {"payment", "trial", "split"}},
        LabelCase{"guest_shows_renewal_date_only",
                  {{"access", "guest"},
                   {"paid_until", "2024-05-01"},
                   {"date_renews", "2024-05-01"},
                   {"billing_issue", "x"},
                   {"trial_until", "2024-06-01T00:00:00Z"},
                   {"split_tunneling", true}},
                  "2024-04-30T00:00:00Z",
                  "May 1, 2024",
                  {"split"}},
        LabelCase{"company_service_is_a_guest",
                  {{"corporate_organization_id", "org-1"}, {"paid_until", "2024-05-01"}},
                  "2024-04-30T00:00:00Z",
                  std::nullopt,
                  {}},
        LabelCase{"unparsable_text_gives_its_first_word",
                  {{"paid_until", "lifetime plan"}},
                  "2024-04-30T00:00:00Z",
                  "lifetime",
                  {}},
        LabelCase{"forever_date_never_expires", {{"paid_until", "2100-01-01"}}, "2099-12-31T00:00:00Z", "Forever", {}},
        LabelCase{
            "four_days_left_is_not", {{"paid_until", "2024-05-04"}}, "2024-04-30T12:00:00Z", "Until May 4, 2024", {}},
        LabelCase{"three_days_left_is",
                  {{"paid_until", "2024-05-03"}},
                  "2024-04-30T12:00:00Z",
                  "Until May 3, 2024",
                  {"expiring:Expires in 3 d"}},
        LabelCase{"automatic_renewal_is_not_expiring",
                  {{"paid_until", "2024-05-01"}, {"billing_mode", "auto"}, {"auto_renew", true}},
                  "2024-04-30T12:00:00Z",
                  "Until May 1, 2024",
                  {}},
        LabelCase{"free_service_is_not_expiring",
                  {{"vpn_tier", "free"}, {"paid_until", "2024-05-01"}},
                  "2024-04-30T12:00:00Z",
                  "Until May 1, 2024",
                  {}},
        LabelCase{"expired_says_so",
                  {{"paid_until", "2024-05-01"}},
                  "2024-05-02T12:00:00Z",
                  "Expired May 1, 2024",
                  {"expired"}},
        LabelCase{"grace_shows_access_date_and_expires_today",
                  {{"paid_until", "2024-05-01"}, {"access_until", "2024-05-04T00:00:00+03:00"}},
                  "2024-05-03T12:00:00Z",
                  "Until May 3, 2024",
                  {"expiring:Expires today"}},
        LabelCase{"grace_with_automatic_renewal_has_no_tag",
                  {{"paid_until", "2024-05-01T00:00:00Z"},
                   {"billing_mode", "auto"},
                   {"auto_renew", true},
                   {"access_until", "2024-05-10T00:00:00Z"}},
                  "2024-05-03T12:00:00Z",
                  "Until May 10, 2024",
                  {}},
        LabelCase{"grace_with_billing_issue_is_expiring",
                  {{"paid_until", "2024-05-01T00:00:00Z"},
                   {"billing_mode", "auto"},
                   {"auto_renew", true},
                   {"billing_issue", "card"},
                   {"access_until", "2024-05-10T00:00:00Z"}},
                  "2024-05-03T12:00:00Z",
                  "Until May 10, 2024",
                  {"expiring:Expires in 7 d", "payment"}},
        LabelCase{"free_in_grace_is_expiring",
                  {{"vpn_tier", "free"}, {"paid_until", "2024-05-01"}, {"access_until", "2024-05-04T00:00:00+03:00"}},
                  "2024-05-02T12:00:00Z",
                  "Until May 3, 2024",
                  {"expiring:Expires in 1 d"}},
        LabelCase{"past_trial_is_no_tag",
                  {{"paid_until", "2024-06-01"}, {"trial_until", "2024-04-01T00:00:00Z"}},
                  "2024-04-30T12:00:00Z",
                  "Until Jun 1, 2024",
                  {}},
        LabelCase{"russian_pair_entry_is_split",
                  {{"paid_until", "2024-06-01"}, {"is_ru_auto_pair_entry", true}},
                  "2024-04-30T12:00:00Z",
                  "Until Jun 1, 2024",
                  {"split"}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The record has no split flag of its own, so the tag can only come from the exits attached to the
// route.
TEST(VpnRouteLabelsFactsTest, RoutesWithSplitExitsCarryTheSplitTag) {
  const ActiveServicePtr exit = service({{"id", "exit"}});
  // One line of kind rest, with an exit service, is enough for the route to count as split.
  VpnRoute route{.service = service({{"paid_until", "2024-06-01"}}),
                 .splitExits = SplitExits{.lines = {{.kind = SplitExitLine::Kind::rest, .exit = exit}}}};
  const VpnRouteLabels labels(route, *testTexts(), at("2024-04-30T00:00:00Z"));
  EXPECT_TRUE(labels.hasTag("split"));
}

// The record does hold an address; the free tier is what hides it, both as a plain value and as
// text.
TEST(VpnRouteLabelsFactsTest, AFreeServiceNeverShowsItsAddress) {
  const VpnRouteLabels free({.service = service({{"vpn_tier", "free"}, {"ipv4", "10.0.0.1"}})}, *testTexts(),
                            at("2024-04-30T00:00:00Z"));
  EXPECT_EQ(free.exitIp(), std::nullopt);
  EXPECT_EQ(free.ipText(), std::nullopt);
  // The same kind of record without the free tier shows its address, with the blanks around it
  // trimmed before it is put into the text.
  const VpnRouteLabels paid({.service = service({{"ipv4", " 10.0.0.2 "}})}, *testTexts(), at("2024-04-30T00:00:00Z"));
  EXPECT_EQ(paid.exitIp(), "10.0.0.2");
  EXPECT_EQ(paid.ipText(), "IP 10.0.0.2");
}

// The haystack is text to search in. It takes the country and city names and the label, joined by
// single spaces; the location code "berlin-2" and the flag "DE" are not part of it.
TEST(VpnRouteLabelsFactsTest, HaystackJoinsCountryCityAndLabelInLowerCase) {
  const ActiveServicePtr berlin = service({{"location", "berlin-2"},
                                           {"flag", "DE"},
                                           {"label", "Work"},
                                           {"country_names", {{{"lang", "en"}, {"name", "Germany"}}}},
                                           {"city_names", {{{"lang", "en"}, {"name", "Berlin"}}}}});
  const VpnRouteLabels labels({.service = berlin}, *testTexts(), at("2024-04-30T00:00:00Z"));
  EXPECT_EQ(labels.haystack(), "germany berlin work");
  // The title is built from the same names but keeps their capitals and puts a dot between them.
  EXPECT_EQ(labels.exit().title(), "Germany · Berlin");
}

// The details come in a fixed order: address, end line, label. Each option removes its own entry
// and leaves the order of the rest unchanged.
TEST(VpnRouteLabelsFactsTest, MetaLeavesOutTheAddressOrTheLabel) {
  const ActiveServicePtr s = service({{"ipv4", "10.0.0.3"}, {"label", "Home"}, {"paid_until", "2024-06-01"}});
  const VpnRouteLabels labels({.service = s}, *testTexts(), at("2024-04-30T00:00:00Z"));
  EXPECT_EQ(labels.meta(), (std::vector<std::string>{"IP 10.0.0.3", "Until Jun 1, 2024", "Home"}));
  // The options start out as shown, so a caller names only what it wants to leave out.
  EXPECT_EQ(labels.meta({.ip = false}), (std::vector<std::string>{"Until Jun 1, 2024", "Home"}));
  EXPECT_EQ(labels.meta({.withLabel = false}), (std::vector<std::string>{"IP 10.0.0.3", "Until Jun 1, 2024"}));
}

}  // namespace
}  // namespace korvel::app
