// The activity-audit prompt on the app's navigator: the user's answer decides, only its
// buttons close it, and an acceptance covers the organisation's services with that version.

#include <gtest/gtest.h>

#include "app/features/business/corporate_activity_notice.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using json::Json;

// Runs the consent check through the real dialog, with services and policies built from JSON. The
// fixture mounts a page, lets the notice find its navigator through that page and registers the
// notice as the consent's prompt. ensure() then hands back a future, which a test reads after
// tapping a button, or at once when no question is due. Consent and notice are used through static
// calls, so both are reset around each test. Every service made here belongs to org-1 whatever its
// id, which is how an answer for c1 can cover c2.
ActiveServicePtr companyService(const std::string& id) {
  return ActiveService::fromJson(json::parse(R"({"id":")" + id +
                                             R"(","access":"corporate","corporate_organization_id":"org-1",
                                                "corporate_company_name":"Example Industries"})")
                                     .value());
}

// The organisation matches that of companyService(). Just the version varies, so a prompt that
// returns after an acceptance is due to the version.
Json policyOfVersion(int version) {
  return Json{{"organization_id", "org-1"},
              {"activity_audit", {{"enabled", true}, {"notice_version", version}, {"retention_days", 30}}}};
}

class CorporateActivityPromptTest : public ::testing::Test {
 public:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    CorporateActivityConsent::reset();
    CorporateActivityNotice::reset();
    // The page's key gives the navigator lookup below an element to start from. The "cancel" text
    // is supplied because a test finds that button by its label.
    tester.pumpWidget(widget_testing::app(
        ColoredBox::create({.key = ValueKey<std::string>::make("page"), .color = Color(0xFF0A1220),
                            .child = SizedBox::expand()}),
        widget_testing::texts({{"cancel", "Cancel"}})));
    tester.pumpAndSettle();
    // The navigator is looked up on each call, through the page mounted above. The closure
    // captures the fixture, and TearDown resets the notice while the tester is still alive.
    CorporateActivityNotice::setRootNavigator([this] {
      return Navigator::maybeOf(tester.element(find::byKey(ValueKey<std::string>::make("page"))));
    });
    CorporateActivityConsent::setPrompt(&CorporateActivityNotice::prompt);
  }
  void TearDown() override {
    CorporateActivityConsent::reset();
    CorporateActivityNotice::reset();
  }

  // Asks under account revision 1 and pumps until a dialog, if one is due, is on screen. The
  // future may still be pending on return, so callers check isReady() before value().
  toolkit::async::Future<bool> ensure(const std::string& id, int version) {
    auto answer = CorporateActivityConsent::ensure(companyService(id), policyOfVersion(version), 1);
    tester.pumpAndSettle();
    return answer;
  }
  // Recognises the dialog by its title, which contains the company name set in companyService().
  bool prompted() { return find::text("Work VPN · Example Industries").exists(); }

  WidgetTester tester;
  // Declared after tester because it is built from the tester's executor; it is also destroyed
  // before it.
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
};

TEST_F(CorporateActivityPromptTest, AnAcceptanceCoversTheOrganisationsServicesWithThatVersion) {
  auto first = ensure("c1", 2);
  ASSERT_TRUE(prompted());
  tester.tapAt({8, 8});  // outside the dialog: it stays
  tester.pumpAndSettle();
  ASSERT_TRUE(prompted()) << "only its buttons close it";
  tester.tap(find::byKey(ValueKey<std::string>::make("corporate-activity-notice-accept")));
  tester.pumpAndSettle();
  ASSERT_TRUE(first.isReady());
  EXPECT_TRUE(first.value());
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c1", 1), 2);

  // No button is tapped for c2, so its future must already be complete when ensure() returns.
  auto second = ensure("c2", 2);
  EXPECT_FALSE(prompted()) << "the same organisation and version were accepted";
  ASSERT_TRUE(second.isReady());
  EXPECT_TRUE(second.value());

  auto newer = ensure("c2", 3);
  EXPECT_TRUE(prompted()) << "a new notice version asks again";
  tester.tap(find::text("Cancel"));
  tester.pumpAndSettle();
  ASSERT_TRUE(newer.isReady());
  EXPECT_FALSE(newer.value());
  // Refusing version 3 does not erase the earlier consent: the accepted version stays 2, neither 3
  // nor 0.
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c2", 1), 2);
}

// A retention that is no number reads as 7 days; once the backend has the account's
// acknowledgement the service announces no accepted version any more.
TEST_F(CorporateActivityPromptTest, ARetentionInWordsShowsSevenDaysAndAnAcknowledgementEndsTheVersion) {
  Json policy = policyOfVersion(5);
  policy["activity_audit"]["retention_days"] = "thirty";
  auto answer = CorporateActivityConsent::ensure(companyService("c1"), policy, 1);
  tester.pumpAndSettle();
  ASSERT_TRUE(prompted());
  EXPECT_TRUE(find::text("Retention: 7 days.", /*substring=*/true).exists());
  tester.tap(find::byKey(ValueKey<std::string>::make("corporate-activity-notice-accept")));
  tester.pumpAndSettle();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c1", 1), 5);
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c1", 2), 0) << "another account revision has none";

  // Same service, version and revision as before, with only the flag added: ensure() answers true
  // without a dialog, and the accepted version goes from 5 to 0.
  policy["activity_audit"]["notice_acknowledged"] = true;
  auto acknowledged = CorporateActivityConsent::ensure(companyService("c1"), policy, 1);
  tester.pumpAndSettle();
  EXPECT_FALSE(prompted());
  ASSERT_TRUE(acknowledged.isReady());
  EXPECT_TRUE(acknowledged.value());
  EXPECT_EQ(CorporateActivityConsent::acceptedVersion("c1", 1), 0) << "no activity version header from now on";
}

}  // namespace
}  // namespace korvel::app
