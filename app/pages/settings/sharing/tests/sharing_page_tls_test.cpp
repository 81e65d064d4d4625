// The sharing page and the share speed-limit page in the widget tester, through the program's
// fonts and shipped texts, against the local HTTPS backend over real TLS, which keeps what
// every call changed: the first load fills both tabs (a tab switch asks nothing), revoking
// and leaving ask first and then end the share on the backend with the success note (a
// refused call leaves the card with the error note), an invitation code opens the acceptance
// and reloads, the lock switch is stored, and the speed-limit page saves the guests' and a
// device's limit (a share that went away meanwhile gives the share-gone text and its code);
// an account-wide share's limit asks which own service it is for (dismissed: nothing opens);
// only an own service offers its server's re-creation.
// Screenshots of both tabs and of the speed-limit page in every look.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/settings/sharing/speed_limit/share_speed_limit_page.h"
#include "app/pages/settings/sharing/state/sharing_page_state.h"
#include "app/pages/settings/sharing/state/sharing_texts.h"
#include "app/pages/share/accept_share_page.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/links/share_links.h"
#include "app/services/preferences/preferences.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/shares.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/widgets/sharing/speed_limit_views.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/speed_limit_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;
using detail::SharingPageState;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using toolkit::async::Future;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Tests first shape the backend with wait(), before a screen exists, and then open the page and
// drive it by widget keys. From then on settle(), await() and press() do the waiting, because
// frames have to be pumped for the page to move on.
class SharingPageTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    // The instance is shared by the whole process, so it is reset before and after a test to keep
    // one test's state out of the next.
    ShareLinks::instance().reset();
  }
  void TearDown() override {
    if (active) {
      // The screen goes before the base class takes down its own part, so no page is left running
      // during that.
      closeScreen();
      ShareLinks::instance().reset();
    }
    RefreshingTlsTest::TearDown();
  }

  // ---- the backend's world, made before a screen exists ----

  backend::ServiceApiState& world() { return server->serviceApi().state(); }

  // A second account of the backend's directory, signed in for the step, then the owner again.
  void asGuest(const std::function<void()>& step) {
    std::string guestToken;
    {
      // The lock ends with this block. step() sends requests to the same backend, and holding its
      // state any longer could block them.
      auto lock = backend::lockState(world());
      backend::AccountDirectory accounts(world(), lock, server->settings());
      json::Json* guest = accounts.byEmail("guest@example.test");
      // Created on first use, so repeated calls in a test act for the same guest.
      if (guest == nullptr) guest = accounts.create("guest@example.test", "guest-password", "email");
      guestToken = accounts.issueSession((*guest)["client_id"].get<std::string>(), "password", "PC").accessToken;
    }
    // The owner must be signed in here, because the saved token is put back after the step.
    const std::optional<std::string> owner = MyAPI::accessToken;
    // The guest gets an access token and no refresh token, which is enough for one short step.
    MyAPI::_adoptTokens(guestToken, std::nullopt);
    step();
    MyAPI::_adoptTokens(*owner, std::string("rt-fixture-0001"));
  }

  // A share the owner gives, claimed by the guest account: its id.
  std::int64_t givenShare(ShareScope scope, std::optional<std::string> serviceId = std::nullopt) {
    // A share comes into being in two steps by two accounts: the owner creates the invitation,
    // then the guest claims it. A failure in either is recorded and gives the id 0.
    DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = scope, .serviceId = std::move(serviceId)}));
    EXPECT_TRUE(created.isSuccess()) << created.message().value_or("");
    if (!created.isSuccess()) return 0;
    std::int64_t shareId = 0;
    asGuest([&] {
      // The claim needs the invitation's token, which the backend's helper works out from the
      // invitation's id.
      DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(backend::SharingRoutes::inviteToken(created.data()->inviteId)));
      EXPECT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
      if (claimed.isSuccess()) shareId = claimed.data()->shareId;
    });
    return shareId;
  }

  std::int64_t pendingInvite(const std::string& email) {
    // Nobody claims this invitation, so it stays pending and appears as an invitation card, not as
    // a share.
    DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account, .email = email}));
    EXPECT_TRUE(created.isSuccess()) << created.message().value_or("");
    return created.isSuccess() ? created.data()->inviteId : 0;
  }

  std::int64_t receivedShare() {
    // Put straight into the backend's state, without an invitation. Two services and one limit for
    // the whole share make the card show a count of 2, a chip for each service and a single speed
    // line.
    return backend::SharingRoutes::addIncomingShare(
        world(), {{"scope", "account"},
                  {"owner_email_masked", "m***@example.test"},
                  {"services", {{{"id", "501"}, {"location", "Oslo, NO"}}, {{"id", "502"}, {"location", "Rome, IT"}}}},
                  {"speed_limit", {{"download_kbps", 4000}}}});
  }

  std::string firstServiceId() {
    DataOrFailure<ActiveServiceList> services = wait(getActiveServices({}));
    EXPECT_TRUE(services.isSuccess() && !services.data()->empty());
    // An empty id after a failure lets the test go on to its own checks instead of reading from an
    // empty list.
    return services.isSuccess() && !services.data()->empty() ? services.data()->front()->id() : std::string();
  }

  // ---- the screen ----

  void openScreen(const ScreenLook& look = {"en", 1}, ui::Size size = {400, 1500}) {
    screen = std::make_unique<AppScreen>(look, size);
  }
  void closeScreen(bool closeHttp = true) {
    // May run twice: some tests close their screen themselves, and TearDown() then finds none.
    if (!screen) return;
    // Tests that open several screens in a loop pass false, which leaves the HTTP client open for
    // the next round.
    if (closeHttp) MyAPI::_http().close(true);
    // The condition never holds, so this pumps for the full 50 ms and gives pending work a chance
    // to finish.
    pumpUntil([] { return false; }, 50ms);
    // Replacing the page with an empty box takes it out of the tree, so its state is disposed
    // while the tester still exists.
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen->tester().idle();
    screen.reset();
  }
  void openPage(SharingPageProps props = {}) {
    // A screen opened earlier with its own look and size is kept.
    if (!screen) openScreen();
    screen->show(SharingPage::create(std::move(props)));
    // isShown() has to come first, since page() needs the widget in the tree. The other two
    // conditions wait for the end of the first load, both as the overview reports it and as the
    // page's flow.
    ASSERT_TRUE(settle([&] { return isShown() && !page().overview().loading && page().lastFlow.isReady(); }));
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  const toolkit::l10n::Localizations& texts() { return *screen->texts(); }
  bool isShown() { return find::byType<SharingPage>().count() > 0; }
  SharingPageState& page() { return tester().state<SharingPageState>(find::byType<SharingPage>()); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }

  bool settle(const std::function<bool()>& done) {
    // Gives false when the condition is not met, so callers wrap it in an assertion.
    return screen_testing::settleWithNetwork(tester(), done, {.settledFrames = 6, .settledStep = 100ms});
  }
  template <class T>
  T await(Future<T> f) {
    // Frames go on while the future is pending, so this also works for calls made beside an open
    // page.
    EXPECT_TRUE(settle([&] { return f.isReady(); }));
    return f.value();
  }
  void press(const std::string& k) {
    // This assertion leaves only the helper, so the test itself continues after a missing widget
    // and reports its later checks too.
    ASSERT_TRUE(shows(k)) << k;
    tester().tap(find::byKey(key(k)));
    // Six frames of 100 ms make 600 ms of frame time for a dialog or page transition to play.
    for (int i = 0; i < 6; ++i) tester().pump(100ms);
  }
  // The page's running flow has finished and the frames have settled.
  void settleFlow() { ASSERT_TRUE(settle([&] { return !isShown() || page().lastFlow.isReady(); })); }

  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> out;
    for (const log::Line& line : screen->logs().lines()) {
      // The name must stand alone or be followed by a space, so a longer event name with the same
      // beginning is not counted. Lines keep their log order: front() is the oldest and back() the
      // newest.
      if (line.text == name || line.text.starts_with(name + " ")) out.push_back(line.text);
    }
    return out;
  }

  std::unique_ptr<AppScreen> screen;
};

// Everything is created before the page opens, so one load has to bring it all. The later check
// compares request counts before and after the tab switch.
TEST_F(SharingPageTlsTest, TheFirstLoadFillsBothTabsAndASwitchAsksNothing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::int64_t given = givenShare(ShareScope::account);
  const std::int64_t used = givenShare(ShareScope::account);
  // Counted back from the backend's own clock, which need not agree with the machine's.
  const time::WallTime usedAt = world().clock().wallNow() - std::chrono::hours(3);
  backend::SharingRoutes::markShareUsed(world(), used, usedAt);
  const std::int64_t invite = pendingInvite("friend@example.test");
  const std::int64_t received = receivedShare();
  openPage();

  EXPECT_TRUE(shows("sharing-page"));
  EXPECT_TRUE(shows("sharing-card-" + std::to_string(given)));
  EXPECT_TRUE(shows("sharing-invite-" + std::to_string(invite)));
  EXPECT_TRUE(showsText(texts().tr("sharing_pending_email", {{"email", "f***@example.test"}})));
  EXPECT_TRUE(showsText(texts().tr("sharing_scope_account_label")));
  // Each card names its guest by the masked address and tells when the guest last used it.
  const auto onCard = [&](std::int64_t share, const std::string& text) {
    // Searches inside one card, because both cards name the same guest and a search of the whole
    // page could find the text on the wrong one.
    return find::descendant(find::byKey(key("sharing-card-" + std::to_string(share))), find::text(text)).count() > 0;
  };
  for (std::int64_t share : {given, used}) EXPECT_TRUE(onCard(share, "g***@example.test")) << share;
  EXPECT_TRUE(onCard(given, texts().tr("sharing_never_used")));
  // The expected text passes through the page's own date functions. The check is therefore about
  // which moment the card shows, not about how a date is written.
  const std::optional<time::MicroTime> usedWhen = sharing_texts::shareDate(time::formatRfc3339(usedAt));
  ASSERT_TRUE(usedWhen);
  EXPECT_TRUE(onCard(used, texts().tr("sharing_last_used", {{"date", sharing_texts::shareWhen(texts(), *usedWhen)}})));
  EXPECT_FALSE(onCard(used, texts().tr("sharing_never_used")));
  EXPECT_FALSE(shows("sharing-empty-outgoing"));
  EXPECT_TRUE(shows("sharing-lock-guest-protocol-toggle")) << "the account has own services";
  EXPECT_TRUE(shows("sharing-share-subscription"));
  EXPECT_FALSE(shows("sharing-speed-limit-" + std::to_string(given))) << "no share carries a limit: the probe says no";
  EXPECT_EQ(find::descendant(find::byKey(key("sharing-tab-outgoing")), find::text("2")).count(), 1u)
      << "two shares; the invitation is not counted";
  EXPECT_FALSE(page().overview().error.has_value()) << page().overview().error.value_or("");

  // Taken after the first load, so the comparison below covers the tab switch alone.
  const std::size_t asked = server->requestCount("GET", "/shares");
  press("sharing-tab-incoming");
  EXPECT_TRUE(shows("sharing-incoming-" + std::to_string(received)));
  // The key ends with the share's id and no service id, because the limit is for the whole share.
  EXPECT_TRUE(shows("sharing-incoming-speed-" + std::to_string(received)));
  EXPECT_TRUE(showsText(texts().tr("sharing_services_count", {{"count", "2"}})));
  EXPECT_TRUE(showsText("Rome, IT")) << "the services' chips";
  EXPECT_TRUE(shows("sharing-paste-code"));
  // Cards of the other tab are not merely hidden: they are absent from the tree.
  EXPECT_FALSE(shows("sharing-card-" + std::to_string(given)));
  EXPECT_EQ(server->requestCount("GET", "/shares"), asked) << "a tab switch reloads nothing";
}

// Goes through three tries in turn: a cancelled one, one the backend refuses, and one that
// succeeds. The order matters, since the success has to clear the error left by the refusal.
TEST_F(SharingPageTlsTest, RevokingAsksFirstThenEndsTheShareAndRecommendsNewKeys) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::int64_t stale = givenShare(ShareScope::account);
  const std::int64_t given = givenShare(ShareScope::account);
  const std::string id = std::to_string(given);
  openPage();

  // Cancelled: nothing is sent.
  press("sharing-revoke-" + id);
  ASSERT_TRUE(shows("sharing-revoke-confirm-" + id));
  // Cancelling completes the dialog without a yes, so the flow ends before any call is made.
  tester().tap(find::text(texts().tr("cancel")));
  settleFlow();
  EXPECT_EQ(server->requestCount("DELETE", "/shares/" + id), 0u);
  EXPECT_TRUE(shows("sharing-card-" + id));

  // Ended on the backend behind the page's back: the refusal shows, the card stays, nothing
  // is reloaded.
  const std::string staleId = std::to_string(stale);
  // Calls the service directly and not through the page, so the page still lists a share that no
  // longer exists.
  ASSERT_TRUE(await(revokeShare(stale).future()).isSuccess());
  const std::size_t loads = server->requestCount("GET", "/shares");
  press("sharing-revoke-" + staleId);
  press("sharing-revoke-confirm-" + staleId);
  settleFlow();
  EXPECT_TRUE(shows("sharing-error"));
  EXPECT_TRUE(shows("sharing-card-" + staleId));
  // The busy mark is taken off after a failure as well, or the card would stay busy.
  EXPECT_FALSE(page().overview().busyId.has_value());
  EXPECT_EQ(server->requestCount("GET", "/shares"), loads);

  press("sharing-revoke-" + id);
  press("sharing-revoke-confirm-" + id);
  // settleFlow() would not do here: the flow stays pending until this second dialog is closed.
  ASSERT_TRUE(settle([&] { return shows("sharing-rekey-note"); })) << "the backend recommends new keys";
  EXPECT_TRUE(shows("sharing-message")) << "the success note stays above the list";
  EXPECT_TRUE(showsText(MyAPI::tr("sharing_revoked_message")));
  EXPECT_FALSE(shows("sharing-error")) << "cleared when the action started";
  EXPECT_FALSE(shows("sharing-card-" + id)) << "reloaded";
  press("sharing-rekey-note");
  settleFlow();
  // Exactly one event for three tries, as neither the cancelled nor the refused one reports a
  // revoke.
  EXPECT_EQ(events("share_revoked"), std::vector<std::string>{"share_revoked share_id=" + id + " scope=account"});
  EXPECT_TRUE(await(getOutgoingShares().future()).data()->shares.empty()) << "gone on the backend";
  EXPECT_FALSE(shows("sharing-card-" + staleId)) << "the reload dropped the stale card too";
  // Asked with the guest's own session, because the owner's lists say nothing about what the guest
  // still sees.
  asGuest([&] { EXPECT_TRUE(await(getIncomingShares().future()).data()->empty()) << "and for the guest"; });
}

// Like the revoke test, but from the guest's side and without a second dialog: first a leave that
// the backend refuses, then one that succeeds.
TEST_F(SharingPageTlsTest, LeavingAReceivedShareAsksFirstAndAFailureKeepsTheCard) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::int64_t stale = receivedShare();
  const std::int64_t received = receivedShare();
  const std::string id = std::to_string(received);
  // Opens on the received tab, so no tab press is needed to reach the cards.
  openPage({.incoming = true});
  ASSERT_TRUE(shows("sharing-incoming-" + id));

  // Gone on the backend behind the page's back: the refusal shows, the card stays.
  ASSERT_TRUE(await(leaveShare(stale).future()).isSuccess());
  // The count is read just before the refused leave, so any reload that follows would raise it.
  const std::size_t loads = server->requestCount("GET", "/shares/incoming");
  press("sharing-leave-" + std::to_string(stale));
  ASSERT_TRUE(shows("sharing-leave-confirm-" + std::to_string(stale)));
  press("sharing-leave-confirm-" + std::to_string(stale));
  settleFlow();
  EXPECT_TRUE(shows("sharing-error"));
  EXPECT_TRUE(shows("sharing-incoming-" + std::to_string(stale)));
  EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), loads) << "no reload after a failure";

  press("sharing-leave-" + id);
  press("sharing-leave-confirm-" + id);
  settleFlow();
  EXPECT_TRUE(showsText(MyAPI::tr("sharing_left_message")));
  // The error of the refused leave was cleared when the second one started.
  EXPECT_FALSE(shows("sharing-error"));
  // Only one share was left through the page; the other card disappears because the reload reads
  // the backend's list again.
  EXPECT_TRUE(shows("sharing-empty-incoming")) << "both are gone after the reload";
  EXPECT_TRUE(shows("sharing-paste-code")) << "the code button is always there";
  // The refused leave sent no event, so the list holds the successful one alone.
  EXPECT_EQ(events("share_left"), std::vector<std::string>{"share_left share_id=" + id + " scope=account"});
  EXPECT_TRUE(await(getIncomingShares().future()).data()->empty());
}

// Tries texts that must not open the acceptance page, then a valid link, and follows that through
// to the reload.
TEST_F(SharingPageTlsTest, ACodeOpensTheAcceptancePageAndAnAcceptedShareReloads) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The test account plays both sides: its own invitation becomes a share it receives.
  DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
  ASSERT_TRUE(created.isSuccess());
  // Taken from the backend's helper, so the test can build its own variants of the text.
  const std::string token = backend::SharingRoutes::inviteToken(created.data()->inviteId);
  // The acceptance refreshes the services, which clears their configurations.
  ServiceConfigurationCache::instance().configure({.memoryOnly = true});
  openPage({.incoming = true});
  ASSERT_TRUE(shows("sharing-empty-incoming"));

  struct Entry {
    std::string text;
    bool opens;
  };
  // Three texts that must not open the page: nothing at all, a token cut to 31 characters, and a
  // whole token behind another host's address.
  for (const Entry& entry : {Entry{"", false}, Entry{"share_token=" + token.substr(0, 31), false},
                             Entry{"https://elsewhere.example/s/" + token, false}}) {
    press("sharing-paste-code");
    tester().enterText(find::byKey(key("sharing-code-field")), entry.text);
    press("sharing-code-ok");
    settleFlow();
    EXPECT_FALSE(find::byType<AcceptSharePage>().count() > 0) << entry.text;
    // The empty text has to come first. It sets no error, but it would not clear one left by an
    // earlier entry either.
    EXPECT_EQ(shows("sharing-error"), !entry.text.empty()) << entry.text;
  }
  EXPECT_TRUE(showsText(texts().tr("sharing_code_invalid")));

  const std::size_t loads = server->requestCount("GET", "/shares/incoming");
  press("sharing-paste-code");
  // The blanks around the link are deliberate: the text is accepted with them, and with the app's
  // own link scheme.
  tester().enterText(find::byKey(key("sharing-code-field")), "  korvelvpn://s/" + token + " ");
  press("sharing-code-ok");
  // Waiting for the button and not just for the page makes sure that the preview has arrived
  // before the press.
  ASSERT_TRUE(settle([&] { return shows("accept-button"); })) << "the acceptance page previews the invitation";
  press("accept-button");
  ASSERT_TRUE(settle([&] { return shows("accept-success"); }));
  tester().pump(1s);  // the acceptance page closes itself a moment after its success note
  settleFlow();
  ASSERT_TRUE(isShown());
  // The acceptance page closed with true, which is what makes the sharing page reload.
  EXPECT_GT(server->requestCount("GET", "/shares/incoming"), loads);
  EXPECT_EQ(page().overview().incomingShares.size(), 1u);
  EXPECT_FALSE(shows("sharing-empty-incoming"));
  // The screen is closed before the shared cache gets its normal settings back, so no page is
  // using it during the change.
  closeScreen();
  ServiceConfigurationCache::instance().configure({});
}

TEST_F(SharingPageTlsTest, TheLockSwitchIsStoredAndSentForTheFirstOwnService) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::string serviceId = firstServiceId();
  openPage();
  // Has to start switched off, because the press below flips it and the test expects it on.
  ASSERT_FALSE(page().overview().guestProtocolLock);
  press("sharing-lock-guest-protocol-toggle");
  settleFlow();
  EXPECT_TRUE(page().overview().guestProtocolLock);
  // The page was opened without a service of its own, so the request goes to the first owned one,
  // whose id is in the path.
  EXPECT_EQ(server->requestCount("POST", "/services/" + serviceId + "/guest-protocol-lock"), 1u);
  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  // The preference key carries the same service id as the request.
  EXPECT_EQ(prefs->getBool("guest_protocol_lock_" + serviceId), std::optional<bool>(true));

  // A reload reads the stored position back.
  Future<void> reloading = page().reload();
  // Waiting on the returned future ensures that the stored value has been read again before the
  // next check.
  ASSERT_TRUE(settle([&] { return reloading.isReady(); }));
  EXPECT_TRUE(page().overview().guestProtocolLock);
}

// Walks through one share's limit page: the limit for the guests, the limit of one device, a save
// after the share was revoked, and the way back to a reloaded list.
TEST_F(SharingPageTlsTest, TheSpeedLimitPageSavesTheGuestsAndADevicesLimit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::string serviceId = firstServiceId();
  const std::int64_t given = givenShare(ShareScope::service, serviceId);
  const std::string id = std::to_string(given);
  // Set before the page opens, since its first load decides whether speed limits are offered at
  // all.
  ASSERT_TRUE(wait(putShareSpeedLimit({.shareId = given, .limit = {.mode = SpeedLimitMode::limit, .downloadKbps = 2000}}))
                  .isSuccess());
  backend::SpeedLimitRoutes::addDevice(world(), given, "d-1", "Laptop");
  // The empty name and the last argument set this device apart: the unnamed title and the
  // re-creation hint checked below depend on it.
  backend::SpeedLimitRoutes::addDevice(world(), given, "d-2", "", true);
  openPage();
  ASSERT_TRUE(page().overview().speedLimitAvailable) << "the share carries a limit: the probe asked";
  EXPECT_TRUE(shows("sharing-speed-badge-" + id));

  press("sharing-speed-limit-" + id);
  ASSERT_TRUE(settle([&] { return shows("speed-limit-guest-editor"); }));
  EXPECT_EQ(events("speed_limit_opened").front(),
            "speed_limit_opened scope=share_guest surface=app share_id=" + id + " service_id=" + serviceId);
  EXPECT_TRUE(shows("speed-limit-vpn-name"));
  EXPECT_TRUE(shows("speed-limit-device-d-1"));
  EXPECT_TRUE(showsText(texts().tr("speed_limit_device_unnamed") + " \u00B7 Shared VPN"));
  EXPECT_EQ(find::text(texts().tr("speed_limit_mode_inherit_guest")).count(), 2u) << "both devices follow the guests' limit";
  EXPECT_TRUE(shows("speed-limit-recreate-hint")) << "the unsupported device";
  EXPECT_TRUE(shows(SpeedLimitRecreateHint::kLinkKey)) << "an own service: the hint offers the re-creation";
  EXPECT_TRUE(shows("speed-limit-device-state-d-2"));

  // The guests' limit.
  tester().enterText(find::byKey(key("speed-limit-guest-download")), "8");
  // The field was filled with 8 just before; the save sends the text typed there.
  press("speed-limit-guest-save");
  ASSERT_TRUE(settle([&] { return shows("speed-limit-guest-saved"); }));
  EXPECT_EQ(events("speed_limit_submitted"),
            std::vector<std::string>{"speed_limit_submitted scope=share_guest mode=limit ok=true share_id=" + id +
                                     " service_id=" + serviceId});
  DataOrFailure<ShareSpeedLimit> stored = await(getShareSpeedLimit({.shareId = given}).future());
  ASSERT_TRUE(stored.isSuccess());
  // The page works in Mbit/s and the backend in kbit/s, so the 8 typed above is stored as 8000.
  EXPECT_EQ(stored.data()->guest.downloadKbps, std::optional<std::int64_t>(8000));

  // One device's own limit, from its sheet.
  press("speed-limit-device-d-1");
  ASSERT_TRUE(settle([&] { return shows("speed-limit-device-sheet"); }));
  press("speed-limit-device-mode-unlimited");
  press("speed-limit-device-save");
  ASSERT_TRUE(settle([&] { return shows("speed-limit-device-saved"); }));
  EXPECT_TRUE(shows("speed-limit-device-sheet")) << "the sheet stays open after a save";
  // Read back from the backend and not from the page, so the check proves that the limit was
  // really saved.
  stored = await(getShareSpeedLimit({.shareId = given}).future());
  ASSERT_EQ(stored.data()->devices.size(), 2u);
  EXPECT_EQ(stored.data()->devices[0].limit.mode, SpeedLimitMode::unlimited);
  EXPECT_TRUE(shows("1_d-1")) << "a device save builds the device cards afresh";
  ASSERT_EQ(events("speed_limit_submitted").size(), 2u);
  EXPECT_EQ(events("speed_limit_submitted")[1],
            "speed_limit_submitted scope=share_device mode=unlimited ok=true share_id=" + id + " service_id=" + serviceId);
  // The sheet does not close itself after a save, so it is popped here. The frames that follow let
  // it leave before the next press.
  ui::Navigator::of(tester().element(find::byKey(key("speed-limit-device-sheet")))).pop();
  for (int i = 0; i < 6; ++i) tester().pump(100ms);

  // The share went away meanwhile: the backend's 404 reads as the share-gone text.
  ASSERT_TRUE(await(revokeShare(given).future()).isSuccess());
  tester().enterText(find::byKey(key("speed-limit-guest-download")), "9");
  press("speed-limit-guest-save");
  ASSERT_TRUE(settle([&] { return shows("speed-limit-guest-error"); }));
  EXPECT_TRUE(showsText(MyAPI::tr("speed_limit_share_gone")));
  // The failed save is reported as well, with ok=false and the error code, and is the newest line.
  EXPECT_EQ(events("speed_limit_submitted").back(), "speed_limit_submitted scope=share_guest mode=limit ok=false share_id=" + id +
                                                        " service_id=" + serviceId + " error=not_found");

  // Back on the sharing page, which reloads.
  const std::size_t loads = server->requestCount("GET", "/shares");
  press("share-speed-limit-back");
  // The page can be back in the tree before its list has been asked again, so all three conditions
  // are needed: shown, a new request made, and the flow finished.
  ASSERT_TRUE(settle([&] { return isShown() && server->requestCount("GET", "/shares") > loads && page().lastFlow.isReady(); }));
  // The revoked share is gone from the list now that the reload has read it.
  EXPECT_FALSE(shows("sharing-card-" + id));
}

TEST_F(SharingPageTlsTest, AnAccountSharesLimitAsksWhichOwnServiceItIsFor) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  DataOrFailure<ActiveServiceList> services = wait(getActiveServices({}));
  ASSERT_TRUE(services.isSuccess());
  std::vector<std::string> own;
  for (const ActiveServicePtr& service : *services.data()) {
    // Guest services are left out, because the picker is expected to offer the account's own
    // services.
    if (!service->isGuest()) own.push_back(service->id());
  }
  // With a single own service the page would open its limits at once, and there would be no picker
  // to test.
  ASSERT_GT(own.size(), 1u) << "the backend's account has several own services";
  const std::int64_t given = givenShare(ShareScope::account);
  const std::string id = std::to_string(given);
  // The limit is for the whole share and sets the upload rate alone, so the same short text is
  // expected in each row.
  ASSERT_TRUE(wait(putShareSpeedLimit({.shareId = given, .limit = {.mode = SpeedLimitMode::limit, .uploadKbps = 3000}}))
                  .isSuccess());
  openPage();
  ASSERT_TRUE(page().overview().speedLimitAvailable);
  press("sharing-speed-limit-" + id);
  ASSERT_TRUE(settle([&] { return shows("sharing-speed-pick-vpn"); })) << "several own services: the user picks";
  for (const std::string& serviceId : own) EXPECT_TRUE(shows("sharing-speed-pick-" + serviceId)) << serviceId;
  // With three own services the text is expected four times: three rows and one badge.
  EXPECT_EQ(find::text("\u2191 3 Mbit/s").count(), own.size() + 1)
      << "each row with the share's limit, and the card's badge";

  // Dismissed: no service, no page.
  ui::Navigator::of(tester().element(find::byKey(key("sharing-speed-pick-vpn")))).pop();
  // The picker was popped without a value, so the flow has no service and ends without opening a
  // page.
  settleFlow();
  EXPECT_FALSE(shows("sharing-speed-pick-vpn"));
  EXPECT_FALSE(shows(ShareSpeedLimitPage::kPageKey));
  EXPECT_TRUE(events("speed_limit_opened").empty());

  // Picked: a press anywhere on the row, its blank middle included, opens the page.
  press("sharing-speed-limit-" + id);
  ASSERT_TRUE(settle([&] { return shows("sharing-speed-pick-vpn"); }));
  press("sharing-speed-pick-" + own.back());
  ASSERT_TRUE(settle([&] { return shows(ShareSpeedLimitPage::kPageKey); })) << "the chosen service's speed limits";
  EXPECT_FALSE(shows("sharing-speed-pick-vpn"));
  // One event in total shows that the dismissed picker added none.
  EXPECT_EQ(events("speed_limit_opened").size(), 1u);
}

TEST_F(SharingPageTlsTest, OnlyAnOwnServiceOffersTheServersReCreation) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::string serviceId = firstServiceId();
  for (const char* access : {"guest", "corporate"}) {
    SCOPED_TRACE(access);
    // This service comes from the page's properties and not from the backend's list, so seat-9 can
    // be found in one place only.
    openPage({.service = ActiveService::fromJson({{"id", "seat-9"}, {"access", access}})});
    EXPECT_FALSE(page().recreateAction("seat-9")) << "a guest's or a company's service";
    // The owned services are searched too, so a page opened for a guest's or company's service can
    // still offer re-creation for another one.
    EXPECT_TRUE(page().recreateAction(serviceId)) << "the account's own service";
    // An id that matches no candidate gives an empty function, which tests as false.
    EXPECT_FALSE(page().recreateAction("unknown"));
    EXPECT_EQ(page().overview().guestProtocolLockKey(), "guest_protocol_lock_seat-9") << "the page's service names the lock";
    // The HTTP client stays open because the next round loads the page again.
    closeScreen(false);
  }
}

TEST_F(SharingPageTlsTest, LimitsTheBackendRefusesShowOnlyTheNote) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::int64_t given = givenShare(ShareScope::account);
  // Makes the backend refuse the limits of this one share.
  backend::SpeedLimitRoutes::setUnavailable(world(), given);
  openScreen();
  OutgoingShare share;
  // The record is filled in by hand with just the id and the address, since the limit page is
  // shown directly and the sharing page takes no part.
  share.id = given;
  share.granteeEmailMasked = "g***@example.test";
  screen->show(ShareSpeedLimitPage::create({.share = share, .serviceId = "1"}));
  // openPage() cannot be used here, as it waits for the sharing page; the note is the sign that
  // the refusal has arrived.
  ASSERT_TRUE(settle([&] { return shows("speed-limit-note"); }));
  EXPECT_TRUE(showsText(MyAPI::tr("speed_limit_unavailable")));
  EXPECT_FALSE(shows("speed-limit-guest-editor"));
  // The text for an empty device list must stay away too, or a refusal would look like a share
  // that has no devices.
  EXPECT_FALSE(shows("speed-limit-devices-empty"));
}

// The pages as people see them, left to right and right to left: both tabs with shares, and
// the speed-limit page with its devices. Copies go to $KORVEL_SCREENS_COPY when it is set.
TEST_F(SharingPageTlsTest, ScreensInEveryLook) {
  // The backend's data is made once, before the loop, and every look then loads the same shares.
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::string serviceId = firstServiceId();
  const std::int64_t given = givenShare(ShareScope::service, serviceId);
  givenShare(ShareScope::account);
  ASSERT_TRUE(wait(putShareSpeedLimit({.shareId = given, .limit = {.mode = SpeedLimitMode::limit, .downloadKbps = 8000, .uploadKbps = 2000}}))
                  .isSuccess());
  backend::SpeedLimitRoutes::addDevice(world(), given, "d-1", "Laptop");
  backend::SpeedLimitRoutes::addDevice(world(), given, "d-2", "Phone", true);
  pendingInvite("friend@example.test");
  receivedShare();
  // Null when the variable is not set, and then the screenshots are not copied.
  const char* copyTo = std::getenv("KORVEL_SCREENS_COPY");
  auto shot = [&](const std::string& name) {
    // Images may still be loading when the page has settled, and a picture taken too early would
    // lack them.
    screen->waitForImages();
    const std::filesystem::path path = screen->screenshot(name);
    if (copyTo != nullptr) {
      // An existing directory is fine here, and existing files are overwritten, so the test can be
      // run again with the same target.
      std::filesystem::create_directories(copyTo);
      std::filesystem::copy_file(path, std::filesystem::path(copyTo) / path.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  };
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // openPage() keeps a screen that already exists, so the one for this look has to be made
    // first.
    openScreen(look, {400, 1100});
    openPage();
    // The button pressed further down is there only when speed limits are available, so the
    // picture has to wait for that answer.
    ASSERT_TRUE(settle([&] { return page().overview().speedLimitAvailable; }));
    shot("sharing_page_given");
    press("sharing-tab-incoming");
    shot("sharing_page_received");
    // The speed-limit button belongs to the cards of given shares, so the test goes back to their
    // tab first.
    press("sharing-tab-outgoing");
    press("sharing-speed-limit-" + std::to_string(given));
    // Waits for the second device, so both device cards are in the picture.
    ASSERT_TRUE(settle([&] { return shows("speed-limit-device-d-2"); }));
    shot("share_speed_limit_page");
    screen->expectCleanAssets();
    closeScreen(false);
  }
}

}  // namespace
}  // namespace korvel::app
