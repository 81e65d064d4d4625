// The business state's answers from the records it holds: the first grant of a service
// decides every per-service answer, service ids compare as text, the speed limit is the
// first readable candidate, and a policy bundles only other granted services.

#include "app/services/business/business_state.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

// For literals in the tests, which are expected to parse; there is no handling for text that does
// not.
Json parsed(const char* text) { return json::parse(text).value(); }

// BusinessState is a shared instance, so it is reset on both sides of a test to keep grants from
// carrying over.
class BusinessStateAnswersTest : public testing::AppLoopTest {
 protected:
  BusinessStateAnswersTest() { state.reset(); }
  ~BusinessStateAnswersTest() override { state.reset(); }

  toolkit::async::Executor::Scope scope{executor};
  BusinessState& state = BusinessState::instance();
};

TEST_F(BusinessStateAnswersTest, TheFirstGrantOfAServiceAnswersForIt) {
  // g1 and g2 name the same service, once as the number 1004 and once as text, so the order of the
  // list has to decide between them. g4 holds a string where an object belongs and must be passed
  // over without disturbing the other lookups.
  state.setGrants({
      parsed(R"({"id":"g1","organization_id":"org-1","company_name":"Acme",
                 "vpn":{"data":{"service_id":1004,"name":"Acme Berlin"}}})"),
      parsed(R"({"id":"g2","organization_id":"org-2","company_name":"Other",
                 "vpn":{"data":{"service_id":"1004","name":"Other"}}})"),
      parsed(R"({"id":"g3","organization_id":"org-3","company_name":"Nameless","vpn":{"data":{"service_id":"s-3","name":""}}})"),
      parsed(R"({"id":"g4","vpn":{"data":"not an object"}})"),
  });
  EXPECT_EQ(state.organizationForService("1004"), "org-1") << "a numeric id matches its digits";
  EXPECT_EQ(state.companyForService("1004"), "Acme");
  EXPECT_EQ(state.vpnNameForService("1004"), "Acme Berlin");
  // The grant of s-3 is found, but its name is an empty string; returning that would leave a
  // caller with a blank label instead of a missing one.
  EXPECT_EQ(state.vpnNameForService("s-3"), std::nullopt) << "an empty name is none";
  EXPECT_EQ(state.organizationForService("unknown"), std::nullopt);
  EXPECT_TRUE(state.hasCompany());
  EXPECT_TRUE(state.entryVisible());
}

// The grant's own speed_limit comes before effective, so 1000 wins over 2000. A limit with 0 in
// both directions does not count as readable: the second row falls through to effective and yields
// upload 300 with no download value. The later rows show that limits nested under vpn and its data
// are found as well.
TEST_F(BusinessStateAnswersTest, TheSpeedLimitIsTheFirstCandidateThatReads) {
  struct Case {
    const char* name;
    const char* grant;
    std::optional<SpeedLimitValue> limit;
  };
  const Case cases[] = {
      {"own limit first", R"({"speed_limit":{"download_kbps":1000},"effective":{"download_kbps":2000}})",
       SpeedLimitValue{.downloadKbps = 1000}},
      {"an unreadable limit gives way", R"({"speed_limit":{"download_kbps":0,"upload_kbps":0},"effective":{"upload_kbps":300}})",
       SpeedLimitValue{.uploadKbps = 300}},
      {"the VPN's limit", R"({"vpn":{"speed_limit":{"download_kbps":700},"data":{}}})",
       SpeedLimitValue{.downloadKbps = 700}},
      {"only the effective one of the VPN's data",
       R"({"vpn":{"data":{"service_id":"s","effective_speed_limit":{"download_kbps":5000,"upload_kbps":1000}}}})",
       SpeedLimitValue{.downloadKbps = 5000, .uploadKbps = 1000}},
      {"none", R"({"vpn":{"data":{"service_id":"s"}}})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BusinessState::speedLimitOfGrant(parsed(c.grant)), c.limit) << c.name;
}

// In the first row others gives b, the first rule adds a, the second b is a repeat, the bare
// string is not a rule, and "direct" is not a granted service, which leaves b, a in that order.
TEST_F(BusinessStateAnswersTest, APolicyBundlesOnlyOtherGrantedServicesOnce) {
  // The entry is itself among the granted services, so the row that names it in others shows it
  // being left out for being the entry, not for lacking a grant.
  const std::set<std::string> granted{"entry", "a", "b"};
  struct Case {
    const char* name;
    const char* policy;
    // nullopt means no bundle at all; a plan whose members all drop out gives that and not a
    // bundle with an empty list.
    std::optional<std::vector<std::string>> members;
  };
  const Case cases[] = {
      {"others, then the rules in order, without repeats",
       R"({"name":"Office","config":{"entry_service_id":"entry","others":"b",
           "rules":[{"destination":"a"},{"destination":"b"},"not a rule",{"destination":"direct"}]}})",
       std::vector<std::string>{"b", "a"}},
      {"rules alone", R"({"config":{"entry_service_id":"entry","rules":[{"destination":"a"}]}})",
       std::vector<std::string>{"a"}},
      {"only the entry itself and services without a grant",
       R"({"config":{"entry_service_id":"entry","others":"entry","rules":[{"destination":"elsewhere"}]}})", std::nullopt},
      {"the plan of another entry", R"({"config":{"entry_service_id":"a","others":"b"}})", std::nullopt},
      {"no plan", R"({"name":"x"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const Json policy = parsed(c.policy);
    // Asked for "entry" in all rows, so the policy written for entry a is turned down even though
    // its member b is granted.
    const std::optional<CorporateBundle> bundle = BusinessState::bundleFromPolicy("entry", &policy, granted);
    // ASSERT, because the lines below dereference members as soon as a bundle exists.
    ASSERT_EQ(bundle.has_value(), c.members.has_value()) << c.name;
    if (bundle) {
      EXPECT_EQ(bundle->memberServiceIds, *c.members) << c.name;
      EXPECT_EQ(bundle->entryServiceId, "entry") << c.name;
    }
  }
  // Needs at least one granted member besides the entry, here a, or there would be no bundle to
  // read the name from.
  const Json named = parsed(R"({"name":"Office","config":{"entry_service_id":"entry","others":"a"}})");
  EXPECT_EQ(BusinessState::bundleFromPolicy("entry", &named, granted)->name, "Office");
  EXPECT_EQ(BusinessState::bundleFromPolicy("entry", nullptr, granted), std::nullopt) << "no policy, no bundle";
}

}  // namespace
}  // namespace korvel::app
