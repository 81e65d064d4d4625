// The home screen's announcement pop-up: it shows the due announcement once per account (on
// virtual time, against a backend fake), its buttons mark it dismissed or read, an
// announcement with its own action hands the press to the action, nothing shows for a screen
// that went while the store was asked, and how it looks. Its upsell alternative button, with
// the free tier's capabilities answered by the test backend's free tier in process: the
// plain personal label until the upsell arrives, then the price or the trial; a tap marks the
// announcement clicked and read, closes the pop-up and opens the personal purchase entry.

#include "app/pages/announcements/popup/announcement_popup.h"
#include "app/pages/announcements/popup/home_popup_offer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/zel_workspace.h"
#include "app/pages/announcements/popup/upsell_alt_button.h"
#include "app/pages/announcements/sheet/notice_sheet_item.h"
#include "app/pages/announcements/testing/announcement_feed_test.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

// The id also makes the slug, so announcement(9, true) is "news-9". With both button arguments
// left empty the announcement has no action of its own.
json::Json announcement(int id, bool popup, const std::string& ctaLabel = "", const std::string& ctaUrl = "") {
  return announcementJson({.id = id,
                           .title = "Version 2 is here",
                           .body = "Faster connections and a new location picker.",
                           .publishedAt = "2026-12-15T08:00:00Z",
                           .slug = "news-" + std::to_string(id),
                           .kind = "release",
                           .popup = popup,
                           .ctaLabel = ctaLabel,
                           .ctaUrl = ctaUrl});
}

// A signed-in account whose announcements feed the fake backend answers, with the test
// backend's free tier answering its capabilities in process; the home screen the pop-up is
// offered on; the marks the backend received.
class AnnouncementPopupTest : public AnnouncementFeedTest {
 protected:
  // The default look is English, which the literal texts in the tests rely on.
  explicit AnnouncementPopupTest(screen_testing::ScreenLook look = {"en", 1}) : AnnouncementFeedTest(look) {}

  // The home as the app shows it: the first screen of the app's root navigator.
  void showHomeUnderRootNavigator() {
    // Cleared before the tree is replaced, so that no test goes on with the context of the earlier
    // home.
    home = nullptr;
    ui::WidgetPtr page = homeScreen();
    // The navigator carries zelNavigatorKey(), so code that finds the app's navigator by that key
    // finds this one.
    screen.showBare(ui::Navigator::create(
        {.key = zelNavigatorKey(), .routes = {{"/", [page](ui::BuildContext&) { return page; }}}}));
    screen.tester().pump();
  }

  // Offers the pop-up; answers whether its future completed after the pumps.
  bool offer(bool settle = true) {
    // Reset on each call, so that a second offer cannot pass on the completion of the first.
    done = false;
    // The test's action records the item and then pops the pop-up, because the widget leaves
    // closing to the action whenever it runs one.
    maybeShowAnnouncementPopup(*home, [this](NoticeScreen popup, NoticeSheetItem item) {
      acted.push_back(item);
      if (ui::BuildContext* c = shownScreen(popup)) ui::Navigator::of(*c).pop();
      return toolkit::async::makeReadyFuture();
    }).then([this] { done = true; }).ignore();
    // Without settling, the call returns while the store's answer is still pending, which lets a
    // test remove the screen in between.
    if (settle) screen.tester().pumpAndSettle();
    // False while the dialog is open, as the future waits for it to close; true after settling
    // when nothing was due.
    return done;
  }

  bool popupShown() { return find::byKey(key(detail::AnnouncementPopup::kKey)).exists(); }

  // Paths with "/free-vpn/" go to the free tier in process, the others to the base class's feed. A
  // request that cannot be converted, or that the free tier has no answer for, gets a 404 with an
  // empty object. The delay sits on the reply, so a test can look at the pop-up while the request
  // is outstanding.
  http::FakeReply answer(const http::FakeRequest& request) override {
    const std::string path = pathOf(request.url);
    if (path.find("/free-vpn/") == std::string::npos) return AnnouncementFeedTest::answer(request);
    // Counted when the request comes in, so a reply still held back by the delay is already in the
    // count.
    if (path.ends_with("/free-vpn/capabilities")) ++capabilitiesRequests;
    std::optional<korvel::testing::backend::ReceivedRequest> in = testing::backendRequestOf(request, kBase);
    std::optional<korvel::testing::backend::BackendAnswer> a = in ? freeTier.answer(*in) : std::nullopt;
    if (!a) return http::FakeReply::json(404, json::Json::object());
    return http::FakeReply::json(a->status, a->body).after(freeTierDelay);
  }

  // The free tier's capabilities with this upsell.
  void upsell(const json::Json& offer) {
    json::Json caps = {{"available", true}, {"limits", {{"max_clients", 1}, {"rate_mbps", 10}}}};
    caps["upsell"] = offer;
    freeTier.setCapabilities(caps);
  }
  // Counted over the whole test: a load forgets the requests, not this.
  std::size_t capabilitiesAsked() const { return capabilitiesRequests; }
  bool altShown() { return find::byKey(key(UpsellAltButton::kKey)).exists(); }

  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  korvel::testing::backend::FreeVpnBackend freeTier{korvel::testing::backend::BackendSettings{}};
  time::Duration freeTierDelay{0};
  std::size_t capabilitiesRequests = 0;
  std::vector<NoticeSheetItem> acted;
  bool done = false;
};

// Follows one announcement from its first offer through its dismissal to a second offer. The list
// of posts is compared whole, so a read mark sent along with the dismissal would fail the test
// too.
TEST_F(AnnouncementPopupTest, ADueAnnouncementShowsOnceAndItsCloseButtonDismissesIt) {
  load(json::Json::array({announcement(9, true)}));
  EXPECT_FALSE(offer()) << "open until the pop-up closes";
  ASSERT_TRUE(popupShown());
  EXPECT_TRUE(find::text("Version 2 is here").exists());
  // The button draws its label in capitals, so the tests look for "GOT IT" here and "SEE WHAT'S
  // NEW" further down.
  EXPECT_TRUE(find::text("GOT IT").exists()) << "no action of its own";

  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kCloseKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/9/dismissed"});
  ASSERT_EQ(Announcements::items().value().size(), 1u);
  EXPECT_TRUE(Announcements::items().value()[0].dismissed());
  EXPECT_TRUE(Announcements::items().value()[0].unread()) << "closing is no reading";

  // Offered once per account: a second offer finds nothing due, also after a fresh feed that
  // still carries it undismissed.
  load(json::Json::array({announcement(9, true)}));
  // True here means that the future completed with no dialog in between: popupDue gave nothing,
  // and the coroutine returned at once.
  EXPECT_TRUE(offer());
  EXPECT_FALSE(popupShown());
}

// With no action the button has to close the pop-up itself; the empty `acted` shows that the pop
// did not come from the test's action.
TEST_F(AnnouncementPopupTest, ThePrimaryButtonMarksItReadAndCloses) {
  load(json::Json::array({announcement(9, true)}));
  offer();
  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kPrimaryKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/9/read"});
  EXPECT_FALSE(Announcements::items().value()[0].unread());
  EXPECT_TRUE(acted.empty()) << "no action to run";
}

// The button's label and link both set make the announcement one with an action. The test's action
// posts nothing, so the read mark among the posts comes from the pop-up's button.
TEST_F(AnnouncementPopupTest, AnAnnouncementWithItsOwnButtonHandsThePressToTheAction) {
  load(json::Json::array({announcement(12, true, "See what's new", "https://www.korvelvpn.test/news")}));
  offer();
  EXPECT_TRUE(find::text("SEE WHAT'S NEW").exists());
  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kPrimaryKey)));
  screen.tester().pumpAndSettle();
  ASSERT_EQ(acted.size(), 1u);
  EXPECT_EQ(acted[0].id, 12);
  EXPECT_EQ(acted[0].buttonLink, "https://www.korvelvpn.test/news");
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/12/read"});
  EXPECT_FALSE(popupShown()) << "the action closed it";
}

// Two ways of not being due in one feed: number 4 lacks the pop-up flag, number 5 has it but
// carries a read_at. The empty list of posts shows that asking for a due announcement marks
// nothing.
TEST_F(AnnouncementPopupTest, NothingIsDueWithoutAPopupFlagOrForAReadOne) {
  json::Json read = announcement(5, true);
  read["read_at"] = "2026-12-16T08:00:00Z";
  load(json::Json::array({announcement(4, false), read}));
  EXPECT_TRUE(offer());
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(posts().empty());
}

TEST_F(AnnouncementPopupTest, AScreenThatWentWhileTheStoreWasAskedShowsNothing) {
  load(json::Json::array({announcement(9, true)}));
  // Left unsettled on purpose: with pumps here the pop-up would already be open when the home is
  // replaced.
  offer(false);
  screen.showBare(ui::SizedBox::create({}));  // the screen goes before the store answers
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  // The future completes even so: shownScreen gives null and the coroutine returns, leaving no
  // caller waiting.
  EXPECT_TRUE(done);
}

// The home screen's offer: after the account's announcements load, for the same signed-in
// account only.
TEST_F(AnnouncementPopupTest, TheHomeOffersItOnceTheAnnouncementsHaveLoaded) {
  // Only the fake's feed is set and load() is not called, so the announcement can reach the store
  // only through the offer's own refresh.
  feed = json::Json::array({announcement(9, true)});
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  // A second of virtual time lets the restores and the refresh run through before the tree
  // settles.
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(popupShown()) << "loaded by the offer itself";
}

TEST_F(AnnouncementPopupTest, AnAccountChangeDuringTheLoadOffersNothing) {
  feed = json::Json::array({announcement(9, true)});
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  // Another account's tokens arrive while the offer is still loading. hasAccessToken() stays true
  // after that, so it is the comparison of revisions that ends the offer.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
}

// The feed holds an announcement that would be due, so its absence comes from the missing token.
// The empty list of requests shows that the offer returned before either store was refreshed.
TEST_F(AnnouncementPopupTest, SignedOutTheHomeOffersNothing) {
  feed = json::Json::array({announcement(9, true)});
  MyAPI::reset();
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(fake->requests().empty());
}

// The upsell alternative: an announcement with its own action whose link names "alt".
json::Json withAlternative(int id, const std::string& link) {
  // The label is fixed and not empty, so the announcement has an action whatever the link is; the
  // cases then differ by their links alone.
  json::Json item = announcement(id, true, "Try the free tier", link);
  item["title"] = "Your free month starts today";
  return item;
}

TEST_F(AnnouncementPopupTest, TheAlternativeShowsThePlainPersonalLabelUntilTheUpsellArrives) {
  upsell({{"currency", "USD"}, {"personal_month", "$4.99"}, {"trial_available", false}});
  // Holds the capabilities reply back for five seconds of virtual time, so the pop-up can be
  // examined before the upsell is known.
  freeTierDelay = 5s;
  load(json::Json::array({withAlternative(12, "korvelvpn://buy?plan=free&alt=personal")}));
  offer();
  ASSERT_TRUE(altShown());
  EXPECT_TRUE(find::text("Get a personal VPN").exists()) << "no upsell yet";
  EXPECT_EQ(capabilitiesAsked(), 1u);

  // The first pump brings the delayed reply, the second draws the label that follows from it.
  screen.tester().pump(5s);
  screen.tester().pump();
  EXPECT_TRUE(find::text("Personal VPN from $4.99/mo").exists());
  EXPECT_FALSE(find::text("Get a personal VPN").exists());
  EXPECT_TRUE(find::text("TRY THE FREE TIER").exists()) << "the main button stays above it";
  // A smaller top lies higher on the screen, so this checks that the main button comes before the
  // alternative.
  EXPECT_LT(screen.tester().getRect(find::byKey(key(detail::AnnouncementPopup::kPrimaryKey))).top,
            screen.tester().getRect(find::byKey(key(UpsellAltButton::kKey))).top);
  EXPECT_DOUBLE_EQ(screen.tester().getRect(find::byKey(key(UpsellAltButton::kKey))).height(), 48);
  EXPECT_EQ(capabilitiesAsked(), 1u) << "loaded once";
}

// Each case pairs an upsell with a link. " Trial " and "PERSONAL" show that blanks around the
// value and its case do not matter. With a trial on offer, alt=personal still gives the price. A
// "$4.99" beside the currency "rub" is not shown, and the plain label stays.
TEST_F(AnnouncementPopupTest, TheAlternativesLabelFollowsTheUpsellAndTheLink) {
  struct Case {
    const char* name;
    json::Json upsell;
    std::string link;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"a trial the link asks for", {{"trial_available", true}, {"personal_month", "$4.99"}},
       "korvelvpn://buy?plan=free&alt=%20Trial%20", "Try a personal VPN for free"},
      {"the personal plan despite a trial", {{"trial_available", true}, {"personal_month", "$4.99"}},
       "korvelvpn://buy?plan=free&alt=PERSONAL", "Personal VPN from $4.99/mo"},
      {"a dollar price for a ruble account", {{"currency", "rub"}, {"personal_month", "$4.99"}},
       "https://www.korvelvpn.test/free?alt=personal", "Get a personal VPN"},
  };
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    upsell(c.upsell);
    // Each pass needs a new id (21, 22, 23): an announcement pops up once per account, so a
    // repeated one would not be due and no button would show.
    load(json::Json::array({withAlternative(++id, c.link)}));
    offer();
    ASSERT_TRUE(altShown());
    EXPECT_TRUE(find::text(c.label).exists());
    // Closed before the next pass, or the texts of this pop-up could still be found in the next
    // one.
    screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kCloseKey)));
    screen.tester().pumpAndSettle();
  }
}

// The alternative needs a known value in the link's query and an action of the announcement's own.
// Each case breaks one of these, and the pop-up itself must still show, so a missing button is not
// just a missing pop-up.
TEST_F(AnnouncementPopupTest, NoAlternativeWithoutAnAltOrWithoutAnAction) {
  struct Case {
    const char* name;
    std::string label;
    std::string link;
  };
  const std::vector<Case> cases = {
      {"no alt in the link", "Try the free tier", "korvelvpn://buy?plan=free"},
      {"an alt of another kind", "Try the free tier", "korvelvpn://buy?plan=free&alt=shared"},
      {"alt only in the fragment", "Try the free tier", "https://www.korvelvpn.test/free#alt=trial"},
      {"no action of its own", "", "korvelvpn://buy?plan=free&alt=trial"},
  };
  // Counts up to 31, 32, 33 and 34, a fresh id for each case, since each announcement is offered
  // only once.
  int id = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(json::Json::array({announcement(++id, true, c.label, c.link)}));
    offer();
    ASSERT_TRUE(popupShown());
    EXPECT_FALSE(altShown());
    screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kCloseKey)));
    screen.tester().pumpAndSettle();
  }
  // Counted over all four cases: where the alternative button is absent, the pop-up does not ask
  // for the capabilities.
  EXPECT_EQ(capabilitiesAsked(), 0u);
}

TEST_F(AnnouncementPopupTest, ATapOnTheAlternativeMarksItClosesThePopupAndOpensThePersonalEntry) {
  showHomeUnderRootNavigator();
  upsell({{"trial_available", true}, {"personal_month", "$4.99"}});
  load(json::Json::array({withAlternative(12, "korvelvpn://buy?plan=free&alt=trial")}));
  offer();
  ASSERT_TRUE(find::text("Try a personal VPN for free").exists());
  // Emptied just before the tap, so that the checkout line found below can only come from it.
  screen.logs().clear();

  screen.tester().tap(find::byKey(key(UpsellAltButton::kKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
  EXPECT_TRUE(acted.empty()) << "the main button's action does not run";
  std::vector<std::string> sent = posts();
  // The clicked and read marks are sorted because the test asks that both are sent, not in which
  // order.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"/api/announcements/12/clicked", "/api/announcements/12/read"}));
  EXPECT_FALSE(Announcements::items().value()[0].unread());

  // The entry expected for alt=trial once the upsell has confirmed a trial. The log line is built
  // with toString, so the test follows that function's wording and does not repeat it.
  PurchaseEntry trial;
  trial.trial = true;
  trial.freeRoute = true;
  // No purchase flow is installed in this build; the checkout's own line records the open.
  const std::string opened = "[CHECKOUT] open from announcement_alt: " + toString(trial) + " (no purchase flow)";
  EXPECT_TRUE(screen.logs().contains(opened)) << ::testing::PrintToString(screen.logs().formatted());
}

// The upsell offers a trial, but its reply is still on the way at the tap. The button must act on
// what has arrived, so the entry is the plain one, without the trial, although the link asks for
// it.
TEST_F(AnnouncementPopupTest, ATapWithoutTheUpsellOpensThePlainPersonalEntry) {
  // The button goes while its request is outstanding, and nobody may be waiting for an error by
  // then. The handler is in place from the start to collect such an error, which the test would
  // otherwise miss.
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [&unhandled](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  upsell({{"trial_available", true}});
  freeTierDelay = 5s;
  load(json::Json::array({withAlternative(12, "korvelvpn://buy?plan=free&alt=trial")}));
  // Settles with the reply still held back, so the label and the tap below both belong to the
  // state before the upsell.
  offer();
  screen.logs().clear();
  screen.tester().tap(find::byKey(key(UpsellAltButton::kKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  PurchaseEntry plain;
  plain.freeRoute = true;
  EXPECT_TRUE(screen.logs().containsFragment("open from announcement_alt: " + toString(plain)))
      << ::testing::PrintToString(screen.logs().formatted());

  screen.tester().pump(5s);  // the upsell arrives for a button that went: it is dropped
  EXPECT_FALSE(altShown());
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

// Runs the same fixture once for each look. gtest sets the parameter before it constructs the
// fixture, so GetParam() can already be passed to the base class here.
class AnnouncementPopupScreens : public AnnouncementPopupTest,
                                 public ::testing::WithParamInterface<screen_testing::ScreenLook> {
 protected:
  AnnouncementPopupScreens() : AnnouncementPopupTest(GetParam()) {}
};

// The title and body come from the look's own translations, so each picture shows how text in that
// language fits the dialog.
TEST_P(AnnouncementPopupScreens, ThePopup) {
  json::Json item = announcement(9, true, "See what's new", "https://www.korvelvpn.test/news");
  item["title"] = screen.texts()->tr("notice_action_trial");
  item["body"] = screen.texts()->tr("business_error_network");
  load(json::Json::array({item}));
  offer();
  // The picture is taken only after the images are there; an earlier one could lack them and
  // differ from run to run.
  screen.waitForImages();
  screen.screenshot("announcement_popup");
  screen.expectCleanAssets();
}

// The button label is translated here as well, so both buttons can be judged in each look. The
// dollar currency matches the price, which lets the alternative show the amount.
TEST_P(AnnouncementPopupScreens, ThePopupWithThePersonalAlternative) {
  upsell({{"currency", "USD"}, {"personal_month", "$4.99"}});
  json::Json item = withAlternative(9, "korvelvpn://buy?plan=free&alt=personal");
  item["title"] = screen.texts()->tr("free_pre_offer_personal_cta");
  item["body"] = screen.texts()->tr("business_error_network");
  item["cta_label"] = screen.texts()->tr("notice_action_free");
  load(json::Json::array({item}));
  offer();
  // Gives the capabilities reply time to arrive, so that the picture has the label with the price
  // and not the plain one.
  screen.tester().pump(1s);
  ASSERT_TRUE(altShown());
  screen.waitForImages();
  screen.screenshot("announcement_popup_alt");
  screen.expectCleanAssets();
}

// Makes one instance of each picture test for each look. The look's name becomes the suffix of the
// test's name, so names must be unique among the looks.
INSTANTIATE_TEST_SUITE_P(Looks, AnnouncementPopupScreens, ::testing::ValuesIn(screen_testing::screenLooks()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace korvel::app
