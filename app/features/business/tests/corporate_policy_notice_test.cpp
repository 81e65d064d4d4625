// The corporate policy notice: how a rule is named and where its traffic is said to go, the
// log's retention and the rule count, and the card itself against the test backend's routes:
// a failed fetch with its retry (the failure stays until the new answer), the activity-log
// lines, and the route list that opens on request.

#include "app/features/business/corporate_policy_notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/business/business_state.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screen_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using namespace std::chrono_literals;

// Checks the notice on two levels: its static helpers are called directly with JSON, then the card
// is built against the in-process backend. This policy serves both, and the name cases address its
// five rules by position, so their order matters. Its irregular entries exercise the fallbacks:
// networks given as a string, a numeric destination, numeric preset ids and a retention in words.
// Names for service destinations come from the grants in the BusinessState singleton, which the
// fixtures reset so that one test's grants do not reach the next.
const Json kPolicy = Json::parse(R"({
  "name": "Acme routing",
  "config": {
    "rules": [
      {"preset_id": "country:DE", "destination": "block"},
      {"preset_id": "custom:corporate_1", "destination": "direct"},
      {"preset_id": "custom:corporate_2", "destination": "svc-2"},
      {"preset_id": "streaming", "destination": 77},
      {"preset_id": 5, "destination": "direct"}
    ],
    "presets": [
      {"id": "custom:corporate_1", "domains": ["a.example", "b.example"], "networks": ["10.0.0.0/8"]},
      {"id": "custom:corporate_2", "domains": [], "networks": "10.0.0.0/8", "names": {"en": "Office", "ru": "Офис"}},
      {"id": "streaming", "names": {"ru": "Видео"}, "name": "Streaming"},
      {"id": 5, "name": "Numeric"}
    ]
  },
  "activity_audit": {"enabled": true, "retention_days": "thirty"}
})");

struct NameCase {
  const char* name;
  // Position in kPolicy's rules, from 0 to 4.
  std::size_t rule;
  const char* language;
  const char* expected;
};

class RuleNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RuleNameTest, EachRuleIsNamedByItsPreset) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CorporatePolicyNotice::ruleName(kPolicy, CorporatePolicyNotice::rulesOf(kPolicy)[c.rule], c.language),
            c.expected);
}

// The rows walk through the fallbacks. Rule 0 has no preset, so its name is built from the code
// after "country:". Rule 1 joins its domains and then its networks. Rule 2 has no domains and its
// networks are a string, not a list, so the localised name is used. Rule 3 asked for "en" finds
// only "ru" among its names and takes the plain name. Rule 4 shows its own id as text, not
// "Numeric".
INSTANTIATE_TEST_SUITE_P(Rules, RuleNameTest,
                         ::testing::Values(NameCase{"country_without_preset", 0, "en", "Country · DE"},
                                           NameCase{"country_without_preset_ru", 0, "ru", "Страна · DE"},
                                           NameCase{"company_list_by_its_entries", 1, "en",
                                                    "a.example, b.example, 10.0.0.0/8"},
                                           NameCase{"empty_company_list_by_its_localised_name", 2, "ru", "Офис"},
                                           NameCase{"names_without_the_language_falls_to_name", 3, "en", "Streaming"},
                                           NameCase{"names_in_the_language", 3, "ru", "Видео"},
                                           // A numeric preset id never equals the text of the rule's id.
                                           NameCase{"numeric_preset_id_is_not_matched", 4, "en", "5"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The labels depend on granted services in the shared state, so it is emptied on both sides of the
// test. No backend is needed, as the helpers are called directly.
class PolicyNoticeTextsTest : public ::testing::Test {
 protected:
  PolicyNoticeTextsTest() { BusinessState::instance().reset(); }
  ~PolicyNoticeTextsTest() override { BusinessState::instance().reset(); }
};

TEST_F(PolicyNoticeTextsTest, DestinationsRetentionAndCount) {
  // The nested service_id is what a rule's destination is matched with, and the name beside it
  // becomes the label: "svc-2" reads "Office VPN".
  BusinessState::instance().setGrants(
      {Json{{"id", 1}, {"vpn", {{"data", {{"service_id", "svc-2"}, {"name", "Office VPN"}}}}}}});
  struct Row {
    Json destination;
    bool russian;
    const char* label;
  };
  // The destination 77 is a number with no grant behind it, so its label is made from the value
  // itself, "VPN #77".
  for (const Row& row :
       {Row{"block", false, "Block"}, Row{"block", true, "Запретить"}, Row{"direct", false, "Direct"},
        Row{"direct", true, "Напрямую"}, Row{"svc-2", false, "Office VPN"}, Row{77, false, "VPN #77"}}) {
    EXPECT_EQ(CorporatePolicyNotice::destinationLabel(Json{{"destination", row.destination}}, row.russian), row.label)
        << row.destination.dump();
  }
  // Seven days is the default. A missing key, "30" as text, the fraction 30.5 and an audit entry
  // that is no object all give 7; of these rows only the integer 30 is taken as it stands.
  for (const auto& [policy, days] :
       std::vector<std::pair<Json, int>>{{Json{{"activity_audit", {{"enabled", true}}}}, 7},
                                         {Json{{"activity_audit", {{"retention_days", "30"}}}}, 7},
                                         {Json{{"activity_audit", {{"retention_days", 30.5}}}}, 7},
                                         {Json{{"activity_audit", {{"retention_days", 30}}}}, 30},
                                         {Json{{"activity_audit", "on"}}, 7}}) {
    EXPECT_EQ(CorporatePolicyNotice::retentionDays(policy), days) << policy.dump();
  }
  // A missing config and a rules value that is no array both give an empty list instead of an
  // error, which lets the card still show a count of 0.
  EXPECT_TRUE(CorporatePolicyNotice::rulesOf(Json{{"name", "x"}}).empty());
  EXPECT_TRUE(CorporatePolicyNotice::rulesOf(Json{{"config", {{"rules", "all"}}}}).empty());
  EXPECT_EQ(CorporatePolicyNotice::ruleCountLine(0, false), "0 rules · KORVEL DRAXO");
  EXPECT_EQ(CorporatePolicyNotice::ruleCountLine(3, true), "Правил: 3 · KORVEL DRAXO");
}

class CorporatePolicyNoticeTest : public ::testing::Test, protected testing::CompanyScreenWorld {
 protected:
  // Method and path in one string, the key for both overrides and delays. The svc-1 in it must
  // match the service built in show().
  static constexpr const char* kRoute = "GET /business/v1/me/services/svc-1/policy";

  CorporatePolicyNoticeTest() {
    signIn("1001");
  }

  // Set overrides and delays before calling this, because the card's fetch starts once it is
  // mounted. The clock is left to the test, which can so look at the card while the request is
  // running. The scroll view lets the card grow beyond the window when its routes open.
  void show() {
    const ActiveServicePtr service =
        ActiveService::fromJson(Json{{"id", "svc-1"}, {"access", "corporate"}}, time::MicroTime{});
    tester.pumpWidget(widget_testing::app(
        ui::SingleChildScrollView::create({.child = CorporatePolicyNotice::create({.service = service})}),
        widget_testing::texts({})));
  }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  bool progress() { return find::byKey(key(CorporatePolicyNotice::kProgressKey)).exists(); }

};

// shows() compares the whole string, so this must follow the card's wording to the letter.
const char* kFailure = "Access could not be verified. Connection requires a successful check.";

TEST_F(CorporatePolicyNoticeTest, AFailedFetchOffersRetryAndKeepsItsTextUntilTheNewAnswer) {
  // A reply that is no object is a failure of the fetch; both answers take 2 s.
  overrides[kRoute] = answering(Json::array({1}));
  // Far longer than the 100 ms pump below, so the progress indicator can be seen before the reply
  // arrives.
  delays[kRoute] = 2s;
  show();
  tester.pump(100ms);
  EXPECT_TRUE(shows("Managed by your company"));
  EXPECT_TRUE(progress());
  // One settle() covers 2 s, exactly the delay of the reply; the second leaves time for the reply
  // to be handled and the card rebuilt.
  settle();
  settle();
  EXPECT_TRUE(shows(kFailure));
  EXPECT_FALSE(progress());
  EXPECT_TRUE(
      shows("Your administrator controls routes and blocks for this VPN. Your personal settings are preserved."))
      << "the header and introduction stay";

  // Only the answer is replaced. The 2 s delay still applies, so the retry can be observed in
  // progress too.
  overrides[kRoute] = answering(Json{{"name", "Plain"}});
  tester.tap(find::byKey(key(CorporatePolicyNotice::kRetryKey)));
  tester.pump(100ms);
  EXPECT_TRUE(progress()) << "the new request runs";
  EXPECT_TRUE(shows(kFailure)) << "the previous failure stays until the answer";
  settle();
  settle();
  EXPECT_FALSE(progress());
  EXPECT_FALSE(shows(kFailure));
  EXPECT_TRUE(shows("Plain"));
  EXPECT_TRUE(shows("0 rules · KORVEL DRAXO")) << "a policy without config has no rules";
  // The policy "Plain" has neither rules nor an activity_audit entry, so the routes control and
  // the logging line must both be absent.
  EXPECT_FALSE(find::byKey(key(CorporatePolicyNotice::kRoutesKey)).exists());
  EXPECT_FALSE(shows("Company connection logging is enabled"));
  // One request for the first load and one for the retry; the rebuilds in between must not fetch
  // again.
  EXPECT_EQ(sentTo(*fake, "GET", "/business/v1/me/services/svc-1/policy"), 2u);
}

TEST_F(CorporatePolicyNoticeTest, ThePolicyShowsItsLogItsCountAndItsRoutesOnRequest) {
  // Rule 2 sends its traffic to svc-2, and this grant supplies the name "Office VPN" expected in
  // the opened list.
  BusinessState::instance().setGrants(
      {Json{{"id", 1}, {"vpn", {{"data", {{"service_id", "svc-2"}, {"name", "Office VPN"}}}}}}});
  overrides[kRoute] = answering(kPolicy);
  show();
  settle();
  EXPECT_TRUE(shows("Company connection logging is enabled"));
  // The expected text comes from the consent's own function, so this checks the 7 derived from
  // "thirty" and does not pin the wording.
  EXPECT_TRUE(shows(CorporateActivityConsent::description(false, 7))) << "a retention that is no integer reads 7 days";
  EXPECT_TRUE(shows("Acme routing"));
  EXPECT_TRUE(shows("5 rules · KORVEL DRAXO"));
  EXPECT_FALSE(shows("Country · DE")) << "the routes start collapsed";

  tester.tap(find::byKey(key(CorporatePolicyNotice::kRoutesKey)));
  // A single pump is enough, because the list opens from the policy already fetched.
  tester.pump();
  for (const char* line : {"Country · DE", "Block", "a.example, b.example, 10.0.0.0/8", "Office VPN", "VPN #77"}) {
    EXPECT_TRUE(shows(line)) << line;
  }
  // The key's suffix is the rule's position. Row 0 lying above row 4 shows that the list runs in
  // the policy's order; the rows between are not compared.
  EXPECT_LT(tester.getRect(find::byKey(key("corporate-policy-rule-0"))).top,
            tester.getRect(find::byKey(key("corporate-policy-rule-4"))).top);
}

}  // namespace
}  // namespace korvel::app
