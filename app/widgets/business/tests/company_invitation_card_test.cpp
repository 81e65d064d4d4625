// The company invitation card against the test backend's company routes, in process on
// virtual time: joining only after the consent (and the reload that follows), declining at
// once, a failed answer shown and the buttons working again, a second press while busy
// ignored, and an account change that empties the card and turns the consent into "OK".

#include "app/widgets/business/company_invitation_card.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screen_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using korvel::testing::backend::BusinessNoticeRoutes;
using namespace std::chrono_literals;

const Json kInvitation{{"id", "inv-1"}, {"data", {{"company_name", "Acme"}}}};

class CompanyInvitationCardTest : public ::testing::Test, protected testing::CompanyScreenWorld {
 protected:
  CompanyInvitationCardTest() {
    signIn("1001");
    BusinessNoticeRoutes::setList(backend.state(), "invitations", Json::array({kInvitation}));
    BusinessState::instance().setPendingInvitations({kInvitation});
  }
  // The card leaves while its log is still captured.
  ~CompanyInvitationCardTest() override { tester.pumpWidget(ui::SizedBox::create({})); }

  void show(Json invitation = kInvitation) {
    tester.pumpWidget(widget_testing::app(
        ui::Column::create({.children = {CompanyInvitationCard::create(
                                {.invitation = std::move(invitation), .onDone = [this] { ++done; }})}}),
        widget_testing::texts({{"business_error_generic", "Something went wrong."}})));
    tester.pump();
  }
  void tap(const char* k) {
    tester.tap(find::byKey(key(k)));
    settle();
  }
  std::size_t pending() { return BusinessNoticeRoutes::list(backend.state(), "invitations").size(); }
  std::size_t claimsSent() { return sentTo(*fake, "POST", "/business/v1/me/invitations/claim"); }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  Json claimBody() {
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url.ends_with("/business/v1/me/invitations/claim")) return json::readBounded(r.body, 4096).value_or(Json());
    }
    return Json();
  }

  log::ScopedLogCapture logs;
  int done = 0;
};

TEST_F(CompanyInvitationCardTest, JoiningClaimsWithTheConsentOnlyAfterTheDialogThenReloads) {
  show();
  EXPECT_TRUE(shows("Invitation to Acme"));
  EXPECT_TRUE(shows("Your personal VPN stays. Work access is separate."));

  tap(CompanyInvitationCard::kAcceptKey);
  EXPECT_TRUE(shows("Work access"));
  EXPECT_EQ(claimsSent(), 0u) << "nothing is claimed before the consent";

  tap(CompanyInvitationCard::kJoinKey);
  ASSERT_EQ(claimsSent(), 1u);
  EXPECT_EQ(claimBody(), (Json{{"invitation_id", "inv-1"}, {"consent", true}}));
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(done, 1);
  // The business state loaded again: the invitation left it and the company came in.
  EXPECT_TRUE(BusinessState::instance().invitations().empty());
  ASSERT_EQ(BusinessState::instance().organizations().size(), 1u);
  EXPECT_EQ(BusinessState::instance().organizations()[0]["name"], "Acme");
  EXPECT_TRUE(logs.containsFragment("business_invitation_consent accepted=true via=business_page"))
      << ::testing::PrintToString(logs.formatted());
}

struct RefusalCase {
  const char* name;
  // Closes the open consent dialog without joining.
  void (*close)(ui::WidgetTester&);
};

class CompanyInvitationRefusalTest : public CompanyInvitationCardTest,
                                     public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CompanyInvitationRefusalTest, NoJoinSendsTheConsentEventAndClaimsNothing) {
  show();
  tap(CompanyInvitationCard::kAcceptKey);
  ASSERT_TRUE(shows("Work access"));
  GetParam().close(tester);
  settle();
  EXPECT_FALSE(shows("Work access"));
  EXPECT_EQ(claimsSent(), 0u);
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(logs.containsFragment("business_invitation_consent accepted=false via=business_page"));
  // The card is idle again: the dialog opens once more.
  tap(CompanyInvitationCard::kAcceptKey);
  EXPECT_TRUE(shows("Work access"));
}

INSTANTIATE_TEST_SUITE_P(Closes, CompanyInvitationRefusalTest,
                         ::testing::Values(RefusalCase{"cancel",
                                                       [](ui::WidgetTester& t) {
                                                         t.tap(find::byKey(ui::ValueKey<std::string>::make(
                                                             CompanyInvitationCard::kCancelKey)));
                                                       }},
                                           RefusalCase{"tap_outside",
                                                       [](ui::WidgetTester& t) {
                                                         t.tapAt({5, 5});
                                                       }}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CompanyInvitationCardTest, DeclineGoesAtOnceAndAFailureShowsUntilTheNextTryWorks) {
  widget_testing::Reports reports;
  failing["POST /business/v1/me/invitations/inv-1/decline"] = 1;
  show();
  tap(CompanyInvitationCard::kDeclineKey);
  EXPECT_FALSE(shows("Work access")) << "no confirmation before a decline";
  EXPECT_EQ(sentTo(*fake, "POST", "/business/v1/me/invitations/inv-1/decline"), 1u);
  EXPECT_TRUE(shows("Something went wrong."));
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(done, 0) << "the completion runs only after success";
  EXPECT_TRUE(logs.containsFragment("business_error_shown"));
  bool noticed = false;
  for (const NoticeReport& n : reports.notices) noticed |= n.reason == CompanyInvitationCard::kNoticeReason;
  EXPECT_TRUE(noticed) << "the failure is reported as a shown notice";

  tap(CompanyInvitationCard::kDeclineKey);
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(claimsSent(), 0u);
}

TEST_F(CompanyInvitationCardTest, ASecondPressWhileBusyDoesNothing) {
  delays["POST /business/v1/me/invitations/inv-1/decline"] = 2s;
  show();
  tester.tap(find::byKey(key(CompanyInvitationCard::kDeclineKey)));
  tester.pump(100ms);
  tester.tap(find::byKey(key(CompanyInvitationCard::kDeclineKey)));
  tester.tap(find::byKey(key(CompanyInvitationCard::kAcceptKey)));
  tester.pump(100ms);
  EXPECT_FALSE(shows("Work access"));
  for (int i = 0; i < 40; ++i) tester.pump(100ms);
  EXPECT_EQ(sentTo(*fake, "POST", "/business/v1/me/invitations/inv-1/decline"), 1u);
  EXPECT_EQ(done, 1);
}

TEST_F(CompanyInvitationCardTest, AnAccountChangeTurnsTheConsentIntoOkAndEmptiesTheCard) {
  show();
  tap(CompanyInvitationCard::kAcceptKey);
  ASSERT_TRUE(shows("Work access"));
  signIn("2002");
  settle();
  EXPECT_TRUE(shows("Account changed. Reopen the invitation."));
  EXPECT_FALSE(shows("Work access"));
  EXPECT_FALSE(shows("Invitation to Acme")) << "the card of the other account shows nothing";
  tap(CompanyInvitationCard::kOkKey);
  EXPECT_FALSE(shows("Account changed. Reopen the invitation."));
  EXPECT_EQ(claimsSent(), 0u);
  EXPECT_FALSE(logs.containsFragment("business_invitation_consent")) << "a stale card sends no event";
}

TEST_F(CompanyInvitationCardTest, AnIdIsOneSegmentOfTheDeclinePath) {
  const Json odd{{"id", "../me/organizations/org-1"}, {"data", {{"company_name", "Acme"}}}};
  show(odd);
  tap(CompanyInvitationCard::kDeclineKey);
  std::vector<std::string> posted;
  for (const http::FakeRequest& r : fake->requests()) {
    if (r.method == "POST") posted.push_back(r.url.substr(kBase.size()));
  }
  EXPECT_EQ(posted, (std::vector<std::string>{"/business/v1/me/invitations/..%2Fme%2Forganizations%2Forg-1/decline"}));
  EXPECT_EQ(pending(), 1u) << "an unknown invitation declines nothing";
  EXPECT_EQ(done, 0);
}

TEST_F(CompanyInvitationCardTest, WordingIsRussianOnlyForARussianApp) {
  struct Wording {
    const char* language;
    const char* title;
    const char* accept;
  };
  for (const Wording& w : {Wording{"ru", "Приглашение в Acme", "Принять"},
                           Wording{"ar", "Invitation to Acme", "Accept"}, Wording{"en", "Invitation to ", "Accept"}}) {
    AppLocale::update(toolkit::l10n::Locale(w.language));
    tester.pumpWidget(ui::SizedBox::create({}));
    show(std::string(w.language) == "en" ? Json{{"id", "inv-1"}, {"data", {{"company_name", 7}}}} : kInvitation);
    EXPECT_TRUE(shows(w.title)) << w.language;
    EXPECT_TRUE(shows(w.accept)) << w.language;
  }
  AppLocale::update(toolkit::l10n::Locale("en"));
}

}  // namespace
}  // namespace korvel::app
