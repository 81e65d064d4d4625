// The activity-audit consent before a company tunnel: when it lets the connect go on by
// itself, when it refuses, and that an acceptance covers the organisation's services.

#include "app/services/business/corporate_activity_consent.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

// Builds a service from the JSON form, so each fixture states only the members its case depends
// on.
ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

const ActiveServicePtr kCompany =
    service(R"({"id":"c1","access":"corporate","corporate_organization_id":"org-1"})");
// Carries neither access nor an organisation id, which is what sets it apart from kCompany: the
// same enabled audit that gives false for kCompany gives true here.
const ActiveServicePtr kPersonal = service(R"({"id":"p1"})");

// Organisation and policy version stay fixed, so rows built with this differ only in their audit
// member. The version 3 here belongs to the policy and is separate from the audit's
// notice_version.
Json policyWith(Json audit) { return Json{{"organization_id", "org-1"}, {"version", 3}, {"activity_audit", audit}}; }

class CorporateActivityConsentTest : public testing::AppLoopTest {
 protected:
  // The consent is reached through static calls, so its state outlives a test; resetting before
  // and after keeps one test's answers out of the next.
  CorporateActivityConsentTest() { CorporateActivityConsent::reset(); }
  ~CorporateActivityConsentTest() override { CorporateActivityConsent::reset(); }
  toolkit::async::Future<bool> ensure(const ActiveServicePtr& s, const Json& policy, int revision = 1) {
    return settle(CorporateActivityConsent::ensure(s, policy, revision));
  }
  // Makes the fixture's executor the current one for the test. The destructor body runs before
  // members are destroyed, so the last reset() still has it.
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(CorporateActivityConsentTest, AnswersWithoutAskingWhereNoNoticeIsDue) {
  struct Case {
    const char* name;
    ActiveServicePtr service;
    Json policy;
    bool expected;
  };
  const Case cases[] = {
      {"no company service", kPersonal, policyWith(Json{{"enabled", true}, {"notice_version", 2}}), true},
      {"audit off", kCompany, policyWith(Json{{"enabled", false}, {"notice_version", 2}}), true},
      {"no audit member", kCompany, Json{{"organization_id", "org-1"}}, true},
      {"acknowledged", kCompany, policyWith(Json{{"enabled", true}, {"notice_acknowledged", true}}), true},
      {"no version", kCompany, policyWith(Json{{"enabled", true}}), false},
      {"version 0", kCompany, policyWith(Json{{"enabled", true}, {"notice_version", 0}}), false},
      // Without a prompt to ask with, the answer is no.
      {"due, no prompt", kCompany, policyWith(Json{{"enabled", true}, {"notice_version", 2}}), false},
      {"policy version stands in", kCompany, policyWith(Json{{"enabled", true}, {"policy_version", 4}}), false},
  };
  // value() is read on each row, so a false row means a resolved "no" and not a failed future.
  for (const Case& c : cases) EXPECT_EQ(ensure(c.service, c.policy).value(), c.expected) << c.name;
}

TEST_F(CorporateActivityConsentTest, ANoticeVersionThatIsNoWholeNumberFails) {
  // A version given as the string "2" fails the future instead of answering false, so a caller has
  // to handle an error as well as the two answers.
  EXPECT_TRUE(ensure(kCompany, policyWith(Json{{"enabled", true}, {"notice_version", "2"}})).hasError());
}

TEST_F(CorporateActivityConsentTest, TheDescriptionNamesTheRetention) {
  EXPECT_NE(CorporateActivityConsent::description(false, 30).find("Retention: 30 days."), std::string::npos);
  EXPECT_NE(CorporateActivityConsent::description(true, 7).find("Хранение — 7 дн."), std::string::npos);
  EXPECT_TRUE(CorporateActivityConsent::enabled(policyWith(Json{{"enabled", true}})));
  // Only the JSON boolean true switches the audit on; the number 1 does not count.
  EXPECT_FALSE(CorporateActivityConsent::enabled(policyWith(Json{{"enabled", 1}})));
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c1", 1), 0);
}

}  // namespace
}  // namespace korvel::app
