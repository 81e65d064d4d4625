// The views of suspended services: the notice card's texts and buttons, the load status, the
// section's rows (restoring, undeletable, free), the delete flow against a scripted backend
// (confirmed, kept, an id that is not a number, a newer flow taking over), and screenshots
// through the app's theme and shipped texts.

#include "app/widgets/home/suspended/suspended_views.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using toolkit::http::FakeReply;

// Widgets are looked up by these string keys. Per-service keys end in the service's id, such as
// "suspended-delete-71", so one row's button can be found among several.
ui::KeyRef key(const std::string& k) { return ui::ValueKey<std::string>::make(k); }

SuspendedService stopped(const std::string& id, const std::string& until = "",
                         json::Json extra = json::Json::object()) {
  json::Json j = {{"id", id},       {"location_name", "Oslo"}, {"country", "NO"},
                  {"price", "4.5"}, {"currency", "USD"},       {"ipv4", "10.0.0." + id}};
  if (!until.empty()) j["restore_until"] = until;
  // Applied last, so an extra field replaces a default of the same name: {"price", ""} turns the
  // "4.5" above into an empty price.
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  return SuspendedService::fromJson(j);
}

// Short, distinct texts, so a match shows which one the view chose as well as what was filled in.
// For Oslo without a deadline, "{place} no date" becomes "Norway · Oslo no date".
std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  return widget_testing::texts({{"suspended_banner_title_one", "One paused"},
                                {"suspended_banner_title_many", "{count} paused"},
                                {"suspended_banner_body_one", "{place} until {date}"},
                                {"suspended_banner_body_one_nodate", "{place} no date"},
                                {"suspended_banner_body_many", "Many until {date}"},
                                {"suspended_banner_body_many_nodate", "Many no date"},
                                {"suspended_renew", "Renew"},
                                {"suspended_show_all", "Show all"},
                                {"loading", "Loading"},
                                {"retry", "Retry"},
                                {"suspended_deleted_message", "Deleted"},
                                {"unexpected_error", "Unexpected"},
                                {"suspended_delete_confirm", "Delete it"},
                                {"suspended_delete_keep", "Keep it"}});
}

// The preferences, the account and the endpoint context are static, so they outlive a test. The
// constructor sets them up and the destructor takes them back, which keeps one test's state from
// reaching the next.
class SuspendedViewsTest : public ::testing::Test {
 protected:
  SuspendedViewsTest() {
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("1001");
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), backend));
  }
  ~SuspendedViewsTest() override {
    // Emptying the tree and draining the executor come first, so the widgets go away and their
    // queued work runs while the endpoint context and the account are still in place. The tester
    // and the backend are members and are destroyed only after this body.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    ApiEndpoint::setContext({});
    MyAPI::reset();
    Preferences::setStorage(nullptr);
  }
  // A fresh tree each time: the navigator keeps the routes it was first given.
  void show(ui::WidgetPtr child) {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = texts(),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create({.routes = {{"/", [child](ui::BuildContext&) {
                                                            // The navigator keeps this builder after show() has
                                                            // returned, so child is captured by value.
                                                            return ui::SingleChildScrollView::create({.child = child});
                                                          }}}})})}));
    tester.pump();
  }
  bool has(const ui::Finder& f) { return !tester.elements(f).empty(); }
  std::string text(const std::string& k) { return tester.widget<ui::Text>(find::byKey(key(k))).props.data; }
  // Several elements can carry the key, so the matches are walked until one is a filled, outlined
  // or text button; that one decides. Enabled means it has an onPressed callback. A missing button
  // fails the test as well as returning false, so EXPECT_FALSE(enabled(...)) can't pass just
  // because the button isn't there.
  bool enabled(const std::string& k) {
    for (ui::Element* e : tester.elements(find::byKey(key(k)))) {
      if (const auto* b = dynamic_cast<const ui::FilledButton*>(e->widget().get()))
        return static_cast<bool>(b->props.onPressed);
      if (const auto* b = dynamic_cast<const ui::OutlinedButton*>(e->widget().get()))
        return static_cast<bool>(b->props.onPressed);
      if (const auto* b = dynamic_cast<const ui::TextButton*>(e->widget().get()))
        return static_cast<bool>(b->props.onPressed);
    }
    ADD_FAILURE() << "no button " << k;
    return false;
  }
  // Counts the requests sent, whatever the reply was. The slashes around the id keep "7" from
  // matching the URL of service 71.
  std::size_t cancels(const std::string& id) const {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : backend->requests()) {
      if (r.method == "POST" && r.url.find("/services/" + id + "/cancel") != std::string::npos) ++n;
    }
    return n;
  }
  // Moves the tester on by a fixed 20 × 100 ms = 2 s, enough steps for a dialog to open or close
  // and for a reply to arrive. Messages such as "Deleted" are looked up afterwards, so a much
  // longer wait could outlast them.
  void settle() {
    for (int i = 0; i < 20; ++i) tester.pump(100ms);
  }

  // Must stay the first member: the scope and the backend are initialised from its executor, and
  // as members are destroyed in reverse order, the executor outlives them both.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
  widget_testing::Reports reports;
};

TEST_F(SuspendedViewsTest, TheNoticeCardNamesTheMostUrgentServiceAndRenewsIt) {
  std::optional<std::string> renewed;
  // One service without a deadline.
  show(SuspendedNoticeCard::create(
      {.services = {stopped("71")}, .onRenew = [&](const SuspendedService& s) { renewed = s.id(); }}));
  EXPECT_TRUE(has(find::text("One paused")));
  EXPECT_EQ(text("suspended-banner-body"), "Norway · Oslo no date");
  EXPECT_FALSE(has(find::byKey(key("suspended-banner-show")))) << "show all only for two or more";

  // Three services, one with a deadline: it is the one the card is about.
  show(SuspendedNoticeCard::create({.services = {stopped("71"), stopped("72", "2026-12-31T12:00:00Z"), stopped("73")},
                                    .onRenew = [&](const SuspendedService& s) { renewed = s.id(); }}));
  EXPECT_TRUE(has(find::text("3 paused")));
  // 12:00 UTC is 15:00 in billing time, so the date stays the 31st.
  EXPECT_EQ(text("suspended-banner-body"), "Many until 31.12.2026");
  EXPECT_TRUE(has(find::byKey(key("suspended-banner-show"))));
  tester.tap(find::byKey(key("suspended-banner-renew")));
  // 72 is second in the list, so a card that simply took the first service would renew 71 and fail
  // here.
  EXPECT_EQ(renewed, std::optional<std::string>("72"));
}

TEST_F(SuspendedViewsTest, TheLoadStatusShowsTheErrorCardOnlyWhenThereIsSomethingToShowForIt) {
  struct Case {
    bool busy, failed, hasActive;
    std::vector<SuspendedService> services;
    bool bar, card;
  };
  // In order: a plain reload shows the bar; a failure with active services and no stopped ones
  // shows nothing; a failure with no active services shows the card; a failure with a stopped
  // service shows the card even beside active ones; a retry after a failure keeps the card and
  // shows no bar.
  for (const Case& c :
       {Case{true, false, true, {}, true, false}, Case{false, true, true, {}, false, false},
        Case{false, true, false, {}, false, true}, Case{false, true, true, {stopped("71")}, false, true},
        Case{true, true, false, {}, false, true}}) {
    show(SuspendedServices::create(
        {.services = c.services, .busy = c.busy, .failed = c.failed, .hasActiveServices = c.hasActive, .onRetry = [] {
         }}));
    EXPECT_EQ(has(find::byType<ui::LinearProgressIndicator>()), c.bar);
    EXPECT_EQ(has(find::byKey(key("stopped-services-load-error"))), c.card);
    if (c.card) {
      // Only the last case is both busy and failed: its retry button stays on the card but is
      // disabled, and "Loading" is shown.
      EXPECT_EQ(enabled("stopped-services-retry"), !c.busy);
      EXPECT_EQ(has(find::text("Loading")), c.busy);
    }
  }
  // A failure recorded for an earlier account revision is not shown.
  show(SuspendedServices::create({.failed = true,
                                  .onRetry = [] {},
                                  .accountRevision = MyAPI::accountRevision().value() + 1,
                                  .accountOwner = "1001"}));
  // Apart from the account fields this is the third case above, which does show the card. The
  // owner is the id the fixture's token was made for, so the revision, one off the current, is
  // what hides it.
  EXPECT_FALSE(has(find::byKey(key("stopped-services-load-error"))));
}

TEST_F(SuspendedViewsTest, RowsShowRestoringUndeletableAndFreeServicesAsTheyAre) {
  const SuspendedService restoring = stopped("71", "2026-12-31", {{"renewal_action", "restoring"}});
  const SuspendedService keep = stopped("72", "", {{"can_delete", false}});
  const SuspendedService free = stopped("73", "", {{"vpn_tier", "free"}});
  show(SuspendedServicesSection::create(
      {.services = {restoring, keep, free}, .onChanged = [] { return toolkit::async::makeReadyFuture(); }}));
  EXPECT_TRUE(has(find::byKey(key("suspended-reload-71"))));
  EXPECT_FALSE(has(find::byKey(key("suspended-renew-71"))));
  EXPECT_FALSE(has(find::byKey(key("suspended-price-71"))));
  // 71 is the only one of the three with a deadline, so this checks that restoring hides the
  // deadline, not that there was none to show.
  EXPECT_FALSE(has(find::text("renewal_restore_until", true)));
  EXPECT_FALSE(enabled("suspended-delete-72"));
  EXPECT_TRUE(has(find::byKey(key("suspended-delete-note"))));
  // The price "4.5" is shown with two decimals.
  EXPECT_EQ(text("suspended-price-72"), "4.50 USD");
  EXPECT_TRUE(has(find::byKey(key("suspended-ip-72"))));
  EXPECT_FALSE(has(find::byKey(key("suspended-ip-73")))) << "free services show no address";
  EXPECT_TRUE(enabled("suspended-delete-73"));
}

// Adds a section with a single row and counts its reloads. The count is a member, so the callback
// can still reach it while the fixture's destructor takes the tree down.
class SuspendedDeleteTest : public SuspendedViewsTest {
 protected:
  void showRow(const std::string& id) {
    show(SuspendedServicesSection::create({.services = {stopped(id)}, .onChanged = [this] {
                                             ++reloads;
                                             return toolkit::async::makeReadyFuture();
                                           }}));
  }
  int reloads = 0;
};

TEST_F(SuspendedDeleteTest, AConfirmedDeleteCancelsTheServiceSaysSoAndReloads) {
  // The reply has to be registered before the tap that leads to the request, under the full URL
  // that the fixture's endpoint context yields.
  backend->on("POST", ApiEndpoint::current() + "/services/71/cancel",
              FakeReply::json(200, {{"status", "success"}, {"message", "ok"}}));
  showRow("71");
  tester.tap(find::byKey(key("suspended-delete-71")));
  // The confirm button exists only once the dialog is open, so the tap on it has to wait for this.
  settle();
  tester.tap(find::byKey(key("suspended-delete-confirm-71")));
  settle();
  EXPECT_EQ(cancels("71"), 1u);
  EXPECT_TRUE(has(find::text("Deleted")));
  EXPECT_EQ(reloads, 1);
}

TEST_F(SuspendedDeleteTest, RenewOpensTheServicesRenewalPageAndReloadsOnceItCloses) {
  std::vector<std::string> opened;
  // The opener is static and captures the local vector by reference, so it is unset below before
  // the test ends. Its ready future acts as a page that closes at once, which is what sets off the
  // reload.
  ServiceRenewalAction::setPageOpener([&](ui::BuildContext&, std::string id, AccountRequestScope, ServiceRenewalPageOptions) {
    opened.push_back(std::move(id));
    return toolkit::async::makeReadyFuture();
  });
  showRow("71");
  tester.tap(find::byKey(key("suspended-renew-71")));
  settle();
  ServiceRenewalAction::setPageOpener(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"71"});
  EXPECT_FALSE(ServiceRenewalAction::pending()) << "opened at once, not queued";
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(backend->requests().empty());
}

TEST_F(SuspendedDeleteTest, KeepingTheServiceCancelsNothing) {
  showRow("71");
  tester.tap(find::byKey(key("suspended-delete-71")));
  settle();
  tester.tap(find::text("Keep it"));
  settle();
  EXPECT_EQ(cancels("71"), 0u);
  // Keeping the service changes nothing, so there is no reload, unlike a delete that was confirmed
  // and then failed.
  EXPECT_EQ(reloads, 0);
}

TEST_F(SuspendedDeleteTest, AnIdThatIsNoNumberFailsWithoutARequestAndStillReloads) {
  showRow("svc-x");
  tester.tap(find::byKey(key("suspended-delete-svc-x")));
  settle();
  tester.tap(find::byKey(key("suspended-delete-confirm-svc-x")));
  settle();
  // Stricter than cancels(): no request of any kind may go out. The dialog still opens for such an
  // id; the failure comes after confirming and shows the general error text.
  EXPECT_TRUE(backend->requests().empty());
  EXPECT_TRUE(has(find::text("Unexpected")));
  EXPECT_EQ(reloads, 1);
}

TEST_F(SuspendedDeleteTest, ARefusedDeleteShowsTheBackendsMessage) {
  backend->on(
      "POST", ApiEndpoint::current() + "/services/71/cancel",
      FakeReply::json(409, {{"status", "error"}, {"message", "Has unpaid invoices"}, {"error_code", "unpaid"}}));
  showRow("71");
  tester.tap(find::byKey(key("suspended-delete-71")));
  settle();
  tester.tap(find::byKey(key("suspended-delete-confirm-71")));
  settle();
  // The backend's own message is shown word for word, not the general "Unexpected". The list is
  // reloaded after a refusal too.
  EXPECT_TRUE(has(find::text("Has unpaid invoices")));
  EXPECT_EQ(reloads, 1);
}

// Doesn't use the fixture, as AppScreen brings its own tester. The static account is therefore
// reset by hand at both ends of each look.
TEST(SuspendedScreensTest, TheNoticeTheLoadErrorAndTheSection) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // Adds the look's name to any failure inside the loop, which otherwise wouldn't tell which
    // look it was.
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, {400, 1200});
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("1001");
    // One service for each kind of row: with a deadline, labelled but undeletable, restoring, and
    // free without a price. As 73 is being restored, the paused count is 3 and not 4.
    const std::vector<SuspendedService> services = {
        stopped("71", "2026-12-31T15:00:00Z"), stopped("72", "", {{"can_delete", false}, {"label", "Office"}}),
        stopped("73", "2027-01-15", {{"renewal_action", "restoring"}, {"location_name", "Paris"}, {"country", "FR"}}),
        stopped("74", "", {{"vpn_tier", "free"}, {"location_name", "Berlin"}, {"country", "DE"}, {"price", ""}})};
    screen.show(ui::SingleChildScrollView::create(
        {.child =
             ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                  .child = ui::Column::create(
                                      {.children = {SuspendedNoticeCard::create({.services = services}),
                                                    ui::SizedBox::create({.height = 16}),
                                                    SuspendedServices::create({.failed = true, .onRetry = [] {}}),
                                                    ui::SizedBox::create({.height = 8}),
                                                    SuspendedServicesSection::create({.services = services})}})})}));
    screen.tester().pump(std::chrono::milliseconds(300));
    // A frame drawn once images have arrived can ask for more of them, so waiting and drawing
    // alternate three times before the screenshot.
    for (int i = 0; i < 3; ++i) {
      screen.waitForImages();
      screen.tester().pump(std::chrono::milliseconds(16));
    }
    screen.screenshot("suspended_services");
    screen.expectCleanAssets();
    MyAPI::reset();
  }
}

}  // namespace
}  // namespace korvel::app
