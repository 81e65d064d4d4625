// The company details page against the test backend's company routes, in process on virtual
// time: the organisation's grants with their limits (a tap picks one for the home screen),
// the no-VPN card and the form it offers, filing a request and following its comments, the
// account changing under the page, and every text in the app's language.

#include "app/pages/business/details/company_details_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/features/business/tests/company_screen_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/speed_limit/received_speed_limit_note.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "testing/backend/service_api/business_request_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using korvel::testing::backend::BusinessRequestRoutes;
using namespace std::chrono_literals;

// The organisation the page is opened for in these tests. Its "id" is the join key: grants and
// requests carry it as "organization_id", and the tests use org-9 for what must stay hidden. The
// role "member" is the default; the no-VPN test overrides it in a copy.
const Json kAcme{{"id", "org-7"}, {"name", "Acme Industries"}, {"role", "member"}};

// The page's texts in English and German, as the shipped translations word them.
std::shared_ptr<const toolkit::l10n::Localizations> english() {
  // The tables hold only the keys a test has a use for. The send button's label and the field's
  // hint are left out here, since the English tests reach both widgets by key; the German table
  // has them because its test reads them.
  return widget_testing::texts(
      {{"business_company_title", "Company"},
       {"business_company_work_vpn", "Work VPNs"},
       {"business_company_no_vpn_title", "No work VPN yet"},
       {"business_company_no_vpn_admin_body", "Grant VPNs to the members, yourself included, in the company dashboard."},
       {"business_company_no_vpn_body", "The company's administrator has not granted you a VPN yet."},
       {"business_my_requests", "My requests"},
       {"business_report_title", "Report a slow connection"},
       {"business_request_title", "Request to the administrator"},
       {"business_vpn_from", "VPN from {company}"},
       {"business_request_subject_slow_speed", "Slow connection"},
       {"business_request_subject_general", "General request"},
       {"business_request_status_open", "Open"},
       {"business_request_status_in_progress", "In progress"},
       {"business_report_sent", "Request sent"},
       {"business_error_account_changed", "The account changed meanwhile. Try again."}});
}
std::shared_ptr<const toolkit::l10n::Localizations> german() {
  // Worded differently from English for every key, so a text that ignores the app's language is
  // caught. The one test using this table opens the page without grants, so the report title and
  // the "VPN from" caption have no entry.
  return widget_testing::texts({{"business_company_work_vpn", "Arbeits-VPNs"},
                                {"business_company_no_vpn_title", "Noch kein Arbeits-VPN"},
                                {"business_company_no_vpn_body", "Der Administrator hat Ihnen noch kein VPN zugewiesen."},
                                {"business_my_requests", "Meine Anfragen"},
                                {"business_request_title", "Anfrage an den Administrator"},
                                {"business_request_subject_general", "Allgemeine Anfrage"},
                                {"business_request_status_open", "Offen"},
                                {"business_report_hint", "Beschreiben Sie, was passiert"},
                                {"business_report_send", "Senden"},
                                {"business_report_sent", "Anfrage gesendet"}},
                               "de");
}

// Builds a grant of org-7 in the backend's shape, with the VPN's own fields nested under vpn.data.
// What is passed as extra lands at the top level beside "vpn", which is where "speed_limit"
// belongs; inside vpnData it would be a field of the VPN instead.
Json grant(Json id, Json vpnData, Json extra = Json::object()) {
  Json out{{"id", std::move(id)}, {"organization_id", "org-7"}, {"vpn", {{"data", std::move(vpnData)}}}};
  out.update(extra);
  return out;
}

// Organisations and grants are put straight into BusinessState, while requests and comments travel
// through the backend's routes. A test therefore sets its requests before open(), because the page
// loads them once it is shown.
class CompanyDetailsPageTest : public ::testing::Test, protected testing::CompanyScreenWorld {
 protected:
  CompanyDetailsPageTest() {
    // Signing in comes first and is given time to finish, so the page opens for an account that no
    // longer changes by itself.
    signIn("1001");
    settle();
    // The intent is a process-wide singleton. A pick left by an earlier test would show its grant
    // as selected, so it is dropped and the drop is given time to finish before a page reads it.
    PurchasedServiceIntent::instance().forget().ignore();
    settle();
  }
  // The page leaves while the connection state it reads is still installed.
  ~CompanyDetailsPageTest() override { tester.pumpWidget(ui::SizedBox::create({})); }

  // The page pushed over a home page, as the business page opens it.
  void open(const Json& organization, std::vector<Json> grants,
            std::shared_ptr<const toolkit::l10n::Localizations> texts = english()) {
    // The state is filled before the first frame, so the page finds its organisation by id on its
    // first build.
    BusinessState::instance().setOrganizations({organization});
    BusinessState::instance().setGrants(std::move(grants));
    // The home page exists to lend its context: it sits below the app's Navigator, which is what
    // Navigator::of(*home) needs to find it.
    tester.pumpWidget(widget_testing::app(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
                                            home = &c;
                                            return ui::SizedBox::create({});
                                          }}),
                                          std::move(texts)));
    reopen(organization);
  }
  // Pushes a new page over the home page that open() has built. It must not run before open(), as
  // home is still null then. The business state is left as it is, so a pick made on an earlier
  // page can be seen on the new one.
  void reopen(const Json& organization) {
    // A copy of the id goes into the builder, which may run again after this method has returned.
    const std::string id = organization["id"].get<std::string>();
    ui::Navigator::of(*home)
        .push(ui::PageRoute::make(
            {.builder = [id](ui::BuildContext&) { return CompanyDetailsPage::create({.organizationId = id}); }}))
        .ignore();
    settle();
  }
  // Judged by the form, so it is false both when the page has closed and when the account-changed
  // card has replaced its content.
  bool onPage() { return find::byKey(key(CompanyDetailsPage::kFormKey)).exists(); }
  void type(const std::string& text) { tester.enterText(find::byKey(key(CompanyDetailsPage::kFieldKey)), text); }
  // Pumps a single frame and does not wait for the answer. Tests that delay the POST depend on
  // this to act while the request is still on its way; the others call settle() themselves.
  void send() {
    tester.tap(find::byKey(key(CompanyDetailsPage::kSendKey)));
    tester.pump();
  }
  // Reads the text from the controller the page gave the field, so it shows what the page itself
  // holds. The field has to be on screen.
  std::string fieldText() {
    const auto fields = tester.elements(find::byKey(key(CompanyDetailsPage::kFieldKey)));
    return static_cast<const ui::TextField&>(*fields.at(0)->widget()).props.controller->text();
  }
  // The bodies of the requests filed so far, in the order they were sent. A body that cannot be
  // read is kept as an empty Json, so the size still counts every filing.
  std::vector<Json> posted() {
    std::vector<Json> out;
    for (const http::FakeRequest& r : fake->requests()) {
      // Matching the end of the URL leaves out the longer paths below it, such as
      // requests/req-1/comments.
      if (r.method == "POST" && r.url.ends_with("/business/v1/me/requests"))
        out.push_back(json::readBounded(r.body, 16384).value_or(Json()));
    }
    return out;
  }
  // The first icon inside the card, which is the one that changes between the business icon and
  // the check mark. The chevron is an icon of the same card, so hasChevron() goes through all of
  // them instead.
  ui::IconData cardIcon(const std::string& cardKey) {
    const auto icons = tester.elements(find::descendant(find::byKey(key(cardKey)), find::byType<ui::Icon>()));
    return static_cast<const ui::Icon&>(*icons.at(0)->widget()).props.icon;
  }
  bool hasChevron(const std::string& cardKey) {
    for (const auto* icon : tester.elements(find::descendant(find::byKey(key(cardKey)), find::byType<ui::Icon>()))) {
      if (static_cast<const ui::Icon&>(*icon->widget()).props.icon == ui::Icons::chevronRight) return true;
    }
    return false;
  }

  // Members are destroyed after the destructor's body has run, so this state outlasts the page
  // that the body takes down.
  testing::ScopedConnectionState controller;
  // Set each time the home page builds and valid while that page is mounted.
  ui::BuildContext* home = nullptr;
};

TEST_F(CompanyDetailsPageTest, ShowsTheOrganisationsGrantsWithTheirLimitsAndATapPicksOneForHome) {
  // Three grants for three outcomes: 11 has a limit and a service id padded with spaces, 12 has
  // neither, and 13 belongs to org-9 and must not be listed although it could be picked.
  open(kAcme, {grant(11, {{"service_id", " svc-2 "}, {"name", "Acme Office"}},
                     {{"speed_limit", {{"download_kbps", 8000}, {"upload_kbps", 2000}}}}),
               grant(12, {{"name", "Acme Lab"}}),
               Json{{"id", 13}, {"organization_id", "org-9"}, {"vpn", {{"data", {{"service_id", "svc-9"}, {"name", "Elsewhere"}}}}}}});

  EXPECT_TRUE(find::text("Acme Industries").exists()) << "the company's name is the title";
  EXPECT_TRUE(find::text("Acme Office").exists());
  EXPECT_TRUE(find::text("Acme Lab").exists());
  EXPECT_FALSE(find::text("Elsewhere").exists()) << "another organisation's grant";
  // One caption for each listed grant; a third would mean that the grant of org-9 got through.
  EXPECT_EQ(tester.elements(find::text("VPN from Acme Industries")).size(), 2u);
  EXPECT_TRUE(find::descendant(find::byKey(key("business-grant-card-11")), find::byType<ReceivedSpeedLimitNote>()).exists());
  EXPECT_FALSE(find::descendant(find::byKey(key("business-grant-card-12")), find::byType<ReceivedSpeedLimitNote>()).exists());
  EXPECT_TRUE(find::byKey(key(CompanyDetailsPage::kDiagnosticsKey)).exists()) << "a report form with grants";
  EXPECT_TRUE(find::text("Report a slow connection").exists());
  EXPECT_EQ(cardIcon("business-grant-card-11"), AppIcons::business);
  EXPECT_TRUE(hasChevron("business-grant-card-11"));
  EXPECT_FALSE(hasChevron("business-grant-card-12")) << "no chevron without a service id";

  // The card that cannot be picked is tapped first, because a successful pick closes the page and
  // would leave nothing to tap.
  tester.tap(find::byKey(key("business-grant-card-12")));
  settle();
  EXPECT_TRUE(onPage()) << "a grant without a service cannot be picked";

  tester.tap(find::byKey(key("business-grant-card-11")));
  settle();
  EXPECT_FALSE(onPage()) << "back on the home screen";
  // The pick is kept for an account, so it is read back with the owner taken from the current
  // access token. The grant's " svc-2 " arrives trimmed as "svc-2", so padding does not stop it
  // from matching.
  EXPECT_EQ(PurchasedServiceIntent::instance().pendingFor(MyAPI::_accessTokenOwner(MyAPI::accessToken)), "svc-2");
  // The pick closed the first page, so the selected look can only be checked on a new one.
  reopen(kAcme);
  EXPECT_EQ(cardIcon("business-grant-card-11"), AppIcons::checkCircle) << "the picked grant shows selected";
  EXPECT_EQ(cardIcon("business-grant-card-12"), AppIcons::business);
}

// The role is also the name of the test instance, so it must be unique among the cases and made of
// characters GoogleTest accepts in a test name.
struct NoVpnCase {
  const char* role;
  const char* body;
};

class CompanyDetailsNoVpnTest : public CompanyDetailsPageTest, public ::testing::WithParamInterface<NoVpnCase> {};

TEST_P(CompanyDetailsNoVpnTest, WithoutGrantsOffersAGeneralRequestWithoutDiagnostics) {
  // kAcme is const and shared by the tests, so the role is changed in a copy.
  Json organization = kAcme;
  organization["role"] = GetParam().role;
  open(organization, {});
  // Looked up inside the card, so the same words elsewhere on the page would not count.
  EXPECT_TRUE(find::descendant(find::byKey(key(CompanyDetailsPage::kNoVpnKey)), find::text(GetParam().body)).exists());
  EXPECT_FALSE(find::byKey(key(CompanyDetailsPage::kDiagnosticsKey)).exists());
  EXPECT_TRUE(find::text("Request to the administrator").exists());
  type("Please grant me the office VPN.");
  send();
  settle();
  ASSERT_EQ(posted().size(), 1u);
  // The whole object is compared, so a missing or additional field fails too. Without a grant the
  // subject is "general", and the consent is sent as false although no checkbox was shown.
  EXPECT_EQ(posted()[0], (Json{{"organization_id", "org-7"},
                               {"subject", "general"},
                               {"body", "Please grant me the office VPN."},
                               {"diagnostics_consent", false}}));
  // This is the subject of a request's tile. The form's own title reads "Request to the
  // administrator", so it cannot be mistaken for it.
  EXPECT_TRUE(find::text("General request").exists()) << "listed after the reload";
}

// Owner and admin can grant VPNs themselves and are sent to the dashboard; a member is told to
// wait for the administrator.
INSTANTIATE_TEST_SUITE_P(
    Roles, CompanyDetailsNoVpnTest,
    ::testing::Values(NoVpnCase{"owner", "Grant VPNs to the members, yourself included, in the company dashboard."},
                      NoVpnCase{"admin", "Grant VPNs to the members, yourself included, in the company dashboard."},
                      NoVpnCase{"member", "The company's administrator has not granted you a VPN yet."}),
    [](const ::testing::TestParamInfo<NoVpnCase>& info) { return std::string(info.param.role); });

TEST_F(CompanyDetailsPageTest, FilesAReportOnceAndListsOnlyThisOrganisationsRequests) {
  // req-1 has a subject and a status without a translation. req-2 has known ones but belongs to
  // org-9, so "General request" or "Open" on the page would give it away.
  BusinessRequestRoutes::setRequests(
      backend.state(),
      Json::array({Json{{"id", "req-1"}, {"organization_id", "org-7"}, {"data", {{"subject", "vpn_access"}, {"status", "waiting"}}}},
                   Json{{"id", "req-2"}, {"organization_id", "org-9"}, {"data", {{"subject", "general"}, {"status", "open"}}}}}));
  open(kAcme, {grant(11, {{"service_id", "svc-2"}, {"name", "Acme Office"}})});
  EXPECT_TRUE(find::text("vpn_access").exists()) << "another subject as the server sent it";
  EXPECT_FALSE(find::text("General request").exists()) << "another organisation's request";
  EXPECT_FALSE(find::text("waiting").exists()) << "an unknown status has no line";
  // It also prepares the check after sending: "Open" is absent now, so its later appearance can
  // only come from the new request.
  EXPECT_FALSE(find::text("Open").exists());

  type("   \n  ");
  send();
  settle();
  EXPECT_TRUE(posted().empty()) << "white space alone sends nothing";

  tester.tap(find::byKey(key(CompanyDetailsPage::kDiagnosticsKey)));
  tester.pump();
  type("  Slow in the evening.  ");
  // Two seconds on the way keep the form in its sending state while the second tap below arrives.
  delays["POST /business/v1/me/requests"] = 2s;
  send();
  send();
  settle();
  // The second round leaves time for the list to load again after the delayed answer.
  settle();
  ASSERT_EQ(posted().size(), 1u) << "a second tap while sending sends nothing";
  // With a grant the subject becomes "slow_speed". The spaces around the typed text are gone, and
  // the ticked box is sent as true.
  EXPECT_EQ(posted()[0], (Json{{"organization_id", "org-7"},
                               {"subject", "slow_speed"},
                               {"body", "Slow in the evening."},
                               {"diagnostics_consent", true}}));
  // A successful send empties the field, whereas the consent checked below stays ticked.
  EXPECT_EQ(fieldText(), "");
  EXPECT_TRUE(find::descendant(find::byKey(key(CompanyDetailsPage::kMessageKey)), find::text("Request sent")).exists());
  EXPECT_TRUE(find::text("Slow connection").exists());
  EXPECT_TRUE(find::text("Open").exists());
  EXPECT_TRUE(static_cast<const ui::Checkbox&>(
                  *tester.elements(find::byKey(key(CompanyDetailsPage::kDiagnosticsKey))).at(0)->widget())
                  .props.value)
      << "the consent keeps its value";
}

TEST_F(CompanyDetailsPageTest, ARequestsTileOpensItsCommentsAndAFailedLoadShowsUnderTheForm) {
  BusinessRequestRoutes::setRequests(
      backend.state(), Json::array({Json{{"id", "req-1"},
                                         {"organization_id", "org-7"},
                                         {"data", {{"subject", "slow_speed"}, {"status", "in_progress"}, {"body", "Slow since Monday."}}}}}));
  // Comments are stored under the request's id, so they belong to the tile tapped below.
  BusinessRequestRoutes::addComment(backend.state(), "req-1", "We are looking into it.");
  BusinessRequestRoutes::addComment(backend.state(), "req-1", "Fixed: a new exit node.");
  open(kAcme, {});
  EXPECT_TRUE(find::text("In progress").exists());

  tester.tap(find::byKey(key("business-request-req-1")));
  settle();
  const auto replies = find::byKey(key(CompanyDetailsPage::kRepliesKey));
  ASSERT_TRUE(replies.exists());
  // The thread starts from the request's own text, which comes from its data and not from the
  // comments route.
  EXPECT_TRUE(find::descendant(replies, find::text("Slow since Monday.")).exists());
  EXPECT_TRUE(find::descendant(replies, find::text("We are looking into it.")).exists());
  EXPECT_TRUE(find::descendant(replies, find::text("Fixed: a new exit node.")).exists());
  // A tap near the screen's corner falls outside the replies and dismisses them, which frees the
  // tile for the next tap.
  tester.tapAt({5, 5});
  settle();
  EXPECT_FALSE(find::byKey(key(CompanyDetailsPage::kRepliesKey)).exists());

  // Keyed by method and path, so only loading the comments fails; the request list and its tile
  // stay usable.
  failing["GET /business/v1/me/requests/req-1/comments"] = 1;
  tester.tap(find::byKey(key("business-request-req-1")));
  settle();
  EXPECT_FALSE(find::byKey(key(CompanyDetailsPage::kRepliesKey)).exists());
  EXPECT_TRUE(find::descendant(find::byKey(key(CompanyDetailsPage::kFormKey)), find::byKey(key("business-request-message-2")))
                  .exists())
      << "the error shows in the form's message area";
}

TEST_F(CompanyDetailsPageTest, AThreadOpenedDuringASendLeavesTheFormAsItIs) {
  // The only request has no status, which the tile must cope with as well.
  BusinessRequestRoutes::setRequests(
      backend.state(), Json::array({Json{{"id", "req-1"}, {"organization_id", "org-7"}, {"data", {{"subject", "general"}}}}}));
  open(kAcme, {});
  type("Second thoughts.");
  delays["POST /business/v1/me/requests"] = 2s;
  send();
  // send() pumped a single frame and the answer takes two seconds, so this tap lands in the middle
  // of the sending.
  tester.tap(find::byKey(key("business-request-req-1")));
  settle();
  settle();
  // The POST was not taken back: the backend received the request, and only its effect on the form
  // is dropped.
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_TRUE(find::byKey(key(CompanyDetailsPage::kRepliesKey)).exists());
  EXPECT_FALSE(find::text("Request sent").exists()) << "the newer action owns the message";
  // Compare the plain send, where success empties the field. Here the late answer may not touch
  // it, so the text stays.
  EXPECT_EQ(fieldText(), "Second thoughts.");
}

TEST_F(CompanyDetailsPageTest, AnAccountChangeDuringASendGivesWayToTheAccountChangedPage) {
  open(kAcme, {grant(11, {{"service_id", "svc-2"}, {"name", "Acme Office"}})});
  type("Slow again.");
  delays["POST /business/v1/me/requests"] = 3s;
  send();
  // Half a second into a three-second answer, so the account changes with the request still on its
  // way and the answer arrives under the new one.
  tester.pump(500ms);
  MyAPI::_adoptTokens(testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-1002");
  settle();
  settle();
  EXPECT_FALSE(onPage());
  const auto changed = find::byKey(key(CompanyDetailsPage::kAccountChangedKey));
  ASSERT_TRUE(changed.exists()) << "the account-changed card in place of the content";
  EXPECT_TRUE(find::descendant(changed, find::text("The account changed meanwhile. Try again.")).exists());
  EXPECT_TRUE(find::text("Company").exists()) << "under the general title";
  // The name belongs to the data of the previous account, so it must go from the title too.
  EXPECT_FALSE(find::text("Acme Industries").exists());
  EXPECT_TRUE(find::byKey(key(CompanyDetailsPage::kBackKey)).exists());
  EXPECT_FALSE(find::text("Request sent").exists());
}

TEST_F(CompanyDetailsPageTest, EveryTextFollowsTheAppsLanguage) {
  BusinessRequestRoutes::setRequests(
      backend.state(),
      Json::array({Json{{"id", "req-1"}, {"organization_id", "org-7"}, {"data", {{"subject", "general"}, {"status", "open"}}}}}));
  open(kAcme, {}, german());
  for (const char* text : {"Arbeits-VPNs", "Noch kein Arbeits-VPN", "Der Administrator hat Ihnen noch kein VPN zugewiesen.",
                           "Meine Anfragen", "Allgemeine Anfrage", "Offen", "Anfrage an den Administrator"}) {
    EXPECT_TRUE(find::text(text).exists()) << text;
  }
  // The English wording of keys that the German table translates. Finding one would mean a text
  // that bypasses the translations.
  for (const char* builtIn : {"Work VPNs", "No work VPN yet", "My requests", "General request"}) {
    EXPECT_FALSE(find::text(builtIn).exists()) << builtIn;
  }
  // The label and the hint are read from the widgets' properties, which tie each text to its own
  // widget.
  const auto buttons = tester.elements(find::byKey(key(CompanyDetailsPage::kSendKey)));
  EXPECT_EQ(static_cast<const PrimaryTextButton&>(*buttons.at(0)->widget()).props.label, "Senden");
  const auto fields = tester.elements(find::byKey(key(CompanyDetailsPage::kFieldKey)));
  EXPECT_EQ(static_cast<const ui::TextField&>(*fields.at(0)->widget()).props.decoration.hintText,
            std::optional<std::string>("Beschreiben Sie, was passiert"));

  // The text holds a letter outside ASCII, so sending is also tried with more than plain English
  // input.
  type("Bitte ein VPN für das Labor.");
  send();
  settle();
  EXPECT_TRUE(find::descendant(find::byKey(key(CompanyDetailsPage::kMessageKey)), find::text("Anfrage gesendet")).exists());
}

}  // namespace
}  // namespace korvel::app
