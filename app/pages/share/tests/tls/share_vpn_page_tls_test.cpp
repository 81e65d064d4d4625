// The share-VPN page against the local backend over TLS, in the program's look (its fonts,
// theme and shipped texts) in English and Arabic: a page opened for a service makes a
// service invitation at once and shows it as a QR code and a short link; switching to the
// account asks for an account invitation, while tapping the selected tab asks nothing;
// copy and send hand the link on; an e-mail invitation ignores an address without "@" and
// sends a trimmed one, then names it in the green note and recounts the shares; a refused
// invitation shows the backend's text with a retry; a seat of the shared tier shows only its
// notice and asks nothing. Screenshots go to test_output/screens.

#include "app/pages/share/share_vpn_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/share/vpn/share_short_link.h"
#include "app/pages/share/vpn/share_vpn_parts.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/widgets/share/system_share_sheet.h"
#include "platform/plugins/sharing/sim_sharing.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "lib/json/value_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/sharing_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
namespace keys = share_vpn::keys;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using json::Json;

// Finds compare keys by value, so a key built here from a name matches the one the page built from
// the same name.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The looping tests run both looks against one backend, which keeps the invitations made under the
// first; counts are therefore compared with a number taken inside the loop.
const ScreenLook kLooks[] = {{"en", 1}, {"ar", 1}};

// Holds one live screen at a time over the base fixture's TLS backend. The helpers that tap, read
// or wait work on that screen, so a test calls open() first.
class ShareVpnPageTlsTest : public testing::RefreshingTlsTest {
 protected:
  // The lambda reads the sharing member when it is called, so open() can replace the simulated
  // sheet for each screen without registering again. An inactive fixture returns before anything
  // is registered.
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    SystemShareSheet::setSource([this] { return sharing; });
  }
  // The page is unmounted and left to finish its work while its tester still exists; then the
  // retired screens go, newest first, and the base fixture is torn down last.
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    while (!retired.empty()) retired.pop_back();
    // The registered lambda captures this fixture, so it has to be gone before the fixture is.
    SystemShareSheet::setSource({});
    RefreshingTlsTest::TearDown();
  }

  // The backend's first service as the app reads it, with the tier given.
  ActiveServicePtr firstService(const std::string& tier = "personal") {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    // A copy: the tier set below changes only what this test's page is given, not the backend's
    // own service.
    Json record = state.services(lock).front();
    record["vpn_tier"] = tier;
    return ActiveService::fromJson(record);
  }
  // Returns a copy taken under the lock, so callers can read it without holding the lock; each
  // call is a new snapshot.
  Json sharingRecord() {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    return state.module(lock, backend::SharingRoutes::kModule);
  }
  // Writes into the backend's live record, so the limit counts from the next invitation request
  // on.
  void setMaxShares(int max) {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    state.module(lock, backend::SharingRoutes::kModule)["max"] = max;
  }
  // A record without an "invites" list yet counts as zero.
  std::size_t invitesMade() { return sharingRecord().value("invites", Json::array()).size(); }
  // Needs at least one invitation. The element belongs to a temporary snapshot, but it is copied
  // into the result before that snapshot goes.
  Json lastInvite() { return sharingRecord()["invites"].back(); }

  // The page pushed onto a navigator, as the server settings open it.
  void open(const ScreenLook& look, ActiveServicePtr service) {
    // The old page is unmounted before the new screen is made, while its screen object stays alive
    // in retired until TearDown.
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      retired.push_back(std::move(screen));
    }
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 1100});
    // Made after the screen because it runs on that screen's executor. A new one for each screen
    // also means its request list starts empty, which the wait after the send button relies on.
    sharing = std::make_shared<plugins::SimSharing>(screen->tester().executor());
    // The number of retired screens keeps the names apart: the first open ends in 0, the second in
    // 1.
    navigatorKey = ui::GlobalKey::make("navigator-" + look.name() + std::to_string(retired.size()));
    // The empty root route lies under the page. The navigator has to be shown first, because its
    // key has a state only once it is mounted.
    screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
    navigatorKey->currentState<ui::NavigatorState>()
        ->pushFor<bool>(MyNavigator::rightRoute(ShareVpnPage::kRouteName, ShareVpnPage::create({.service = std::move(service)})))
        .ignore();
    screen->tester().pump();
  }
  bool settle(const std::function<bool()>& done) {
    // Six frames of 50 ms make 300 ms, more than the 160 ms a scope tab takes to change colour.
    return screen_testing::settleWithNetwork(screen->tester(), done,
                                             {.settledFrames = 6, .settledStep = std::chrono::milliseconds(50)});
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // False while the spinner runs and also after a refusal, when the card has neither code nor
  // spinner; a wait on it therefore succeeds only with a link.
  bool linkShown() { return shows(keys::kQr) && !shows(keys::kCreating); }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
  void tapKey(const std::string& k) {
    // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
    ASSERT_EQ(find::byKey(key(k)).count(), 1u) << k;
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pump();
  }
  // Reads the string given to the text widget, so an ellipsis added by the layout would not show
  // up here.
  std::string shownUrl() { return screen->tester().widget<ui::Text>(find::byKey(key(keys::kUrl))).props.data; }
  // A clipboard without text reads as an empty string.
  std::string clipboard() { return ui::clipboardOf(screen->tester().binding()).text().value_or(""); }
  // The new text replaces the old one: the second address of the e-mail test arrives without the
  // first.
  void typeEmail(const std::string& text) {
    screen->tester().enterText(find::byKey(key(keys::kEmailField)), text);
    screen->tester().pump();
  }
  // The debug lines of the user-action events of this name ("name key=value ...").
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> out;
    for (const log::Line& line : screen->logs().lines()) {
      // The space after the name keeps out longer event names that merely begin with it; an event
      // without any fields is not found either.
      if (line.text.starts_with(name + " ")) out.push_back(line.text);
    }
    return out;
  }
  void shot(const std::string& name) {
    // Images have to be ready first, or the picture could miss them.
    screen->waitForImages();
    screen->screenshot(name);
  }

  std::shared_ptr<plugins::SimSharing> sharing;
  std::unique_ptr<AppScreen> screen;
  std::vector<std::unique_ptr<AppScreen>> retired;
  ui::GlobalKeyRef navigatorKey;
};

TEST_F(ShareVpnPageTlsTest, AServiceInvitationSwitchesToTheAccountAndIsCopiedAndSent) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const ActiveServicePtr service = firstService();
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    const std::size_t before = invitesMade();
    open(look, service);
    // The link and the share count come from separate answers, so both are awaited. The count
    // stays 0 in the second look too, because an unclaimed invitation is not a share.
    ASSERT_TRUE(settle([&] { return linkShown() && showsText(tr("share_manage_count", {{"used", "0"}})); }));
    ASSERT_EQ(invitesMade(), before + 1);
    const Json made = lastInvite();
    EXPECT_EQ(made["scope"], "service");
    EXPECT_EQ(json::valueText(made["service_id"]), service->id());
    const std::string link = "https://korvel.test/s/" + made["token"].get<std::string>();
    // "korvel.test/s/" is 14 characters, so a token of up to 20 is shown whole; with a longer one
    // its first 8 and last 6 characters remain.
    EXPECT_EQ(shownUrl(), shareShortLink(link));
    EXPECT_TRUE(showsText(tr("share_page_intro")));
    EXPECT_TRUE(showsText(service->location()));
    EXPECT_EQ(events("share_invite_create_submitted"),
              std::vector<std::string>{"share_invite_create_submitted scope=service service_id=" + service->id() +
                                       " invite_id=" + json::valueText(made["id"]) + " via=link"});
    shot("share_vpn_page");

    tapKey(std::string(keys::kScopeTabPrefix) + "service");
    // Gives a request that the tap might have started the chance to go out before the count is
    // compared.
    screen->tester().idle();
    EXPECT_EQ(invitesMade(), before + 1) << "the selected tab asks for nothing";

    tapKey(std::string(keys::kScopeTabPrefix) + "account");
    // The backend's count rises before the page has its answer, so the count alone would not prove
    // that the page is ready.
    ASSERT_TRUE(settle([&] { return invitesMade() == before + 2 && linkShown(); }));
    EXPECT_EQ(lastInvite()["scope"], "account");
    EXPECT_TRUE(showsText(tr("share_page_intro_account")));
    const std::string accountLink = "https://korvel.test/s/" + lastInvite()["token"].get<std::string>();
    ASSERT_TRUE(settle([&] { return shownUrl() == shareShortLink(accountLink); }));

    tapKey(keys::kCopy);
    ASSERT_TRUE(settle([&] { return shows(keys::kNotice); }));
    // The clipboard gets the full link with its scheme, not the short form on the card.
    EXPECT_EQ(clipboard(), accountLink);
    EXPECT_TRUE(showsText(tr("share_link_copied")));

    // Set before the tap, since the simulated sheet answers with the result it holds.
    sharing->setResult(plugins::ShareResult::shared);
    tapKey(keys::kSend);
    ASSERT_TRUE(settle([&] { return !sharing->requests().empty(); }));
    EXPECT_EQ(sharing->requests().back().text, tr("share_message_text", {{"url", accountLink}}));
    EXPECT_EQ(sharing->requests().back().subject, tr("share_vpn"));
    const std::string accountId = json::valueText(lastInvite()["id"]);
    // The request reaches the sheet before its outcome is logged, hence a second wait. Two events
    // are expected because the copy above counted as sending as well.
    ASSERT_TRUE(settle([&] { return events("share_invite_sent").size() == 2; }));
    EXPECT_EQ(events("share_invite_sent"),
              (std::vector<std::string>{"share_invite_sent scope=account invite_id=" + accountId + " via=copy",
                                        "share_invite_sent scope=account invite_id=" + accountId + " via=share_sheet"}))
        << "the account scope names no service";

    // Without a share sheet (this desktop's), the link is copied instead.
    sharing->setResult(plugins::ShareResult::unavailable);
    // The earlier copy left this same link on the clipboard; without clearing it the wait below
    // would pass at once.
    ui::clipboardOf(screen->tester().binding()).setText("");
    tapKey(keys::kSend);
    ASSERT_TRUE(settle([&] { return clipboard() == accountLink; }));
    EXPECT_TRUE(showsText(tr("share_link_copied")));
    shot("share_vpn_page_account");
  }
}

TEST_F(ShareVpnPageTlsTest, AnEmailInvitationSendsATrimmedAddressAndRecountsTheShares) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look, nullptr);
    ASSERT_TRUE(settle([&] { return linkShown(); }));
    EXPECT_FALSE(shows(keys::kScopeSwitch)) << "without a service the account is shared";
    EXPECT_FALSE(shows(keys::kServiceHeader));
    EXPECT_EQ(lastInvite()["scope"], "account");

    tapKey(keys::kEmail);
    ASSERT_TRUE(shows(keys::kEmailForm));
    // Taken after the page's own link invitation, so only e-mail invitations add to it.
    const std::size_t before = invitesMade();
    typeEmail("friend.example.test");
    tapKey(keys::kEmailSend);
    screen->tester().idle();
    EXPECT_EQ(invitesMade(), before) << "no \"@\": nothing is sent";
    EXPECT_FALSE(shows(keys::kError));

    // Spaces on both sides check the trimming; the backend must receive the bare address.
    typeEmail("  friend@example.test  ");
    shot("share_vpn_email_form");
    tapKey(keys::kEmailSend);
    ASSERT_TRUE(settle([&] { return shows(keys::kNotice); }));
    ASSERT_EQ(invitesMade(), before + 1);
    EXPECT_EQ(lastInvite()["email"], "friend@example.test");
    EXPECT_TRUE(showsText(tr("share_email_sent", {{"email", "friend@example.test"}})));
    const std::string emailed = json::valueText(lastInvite()["id"]);
    // Exactly one event: the link invitation made on opening was created but never handed on.
    EXPECT_EQ(events("share_invite_sent"), std::vector<std::string>{"share_invite_sent scope=account invite_id=" + emailed + " via=email"});
    // Only the last one is compared, because the link invitation logged its own event before it.
    EXPECT_EQ(events("share_invite_create_submitted").back(),
              "share_invite_create_submitted scope=account invite_id=" + emailed + " via=email");
    EXPECT_FALSE(shows(keys::kEmailForm)) << "the form closed";
    EXPECT_TRUE(shows(keys::kEmail));
    tapKey(keys::kEmail);
    EXPECT_EQ(screen->tester().widget<ui::TextField>(find::byKey(key(keys::kEmailField))).props.controller->text(),
              "")
        << "the field was cleared";
  }
}

TEST_F(ShareVpnPageTlsTest, ARefusedInvitationShowsTheBackendsTextAndARetry) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Has to come before open(), which already makes the page ask for an invitation.
  setMaxShares(0);
  open(kLooks[0], firstService());
  ASSERT_TRUE(settle([&] { return shows(keys::kRetry); }));
  EXPECT_EQ(find::text(MyAPI::tr("share_limit_reached")).count(), 2u) << "in the card and in the red note";
  EXPECT_TRUE(shows(keys::kError));
  EXPECT_FALSE(shows(keys::kQr));
  // An empty callback is what disables a button.
  EXPECT_FALSE(static_cast<bool>(screen->tester().widget<ui::OutlinedButton>(find::byKey(key(keys::kCopy))).props.onPressed))
      << "no link: the actions are disabled";

  // The limit is raised first, so that the same request now succeeds on the retry.
  setMaxShares(5);
  tapKey(keys::kRetry);
  ASSERT_TRUE(settle([&] { return linkShown(); }));
  EXPECT_FALSE(shows(keys::kError));
}

TEST_F(ShareVpnPageTlsTest, ASeatOfTheSharedTierShowsOnlyItsNoticeAndAsksNothing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The fixture may already have made requests, so the test compares totals instead of expecting
  // zero.
  const std::size_t before = server->requests().size();
  open(kLooks[0], firstService("shared"));
  // A full second lets delayed work start, so a late request would still be counted.
  screen->tester().pump(std::chrono::seconds(1));
  screen->tester().idle();
  EXPECT_TRUE(shows(keys::kSharedNotice));
  EXPECT_TRUE(showsText(ShareVpnPage::kSharedTitle));
  EXPECT_TRUE(showsText(tr("shared_vpn_device_profile")));
  EXPECT_FALSE(shows(keys::kLinkCard));
  EXPECT_EQ(server->requests().size(), before);
}

}  // namespace
}  // namespace korvel::app
