// The gift redeem page on the tester's virtual time, its calls answered in process by the
// test backend's gift routes and location catalogue: the card and the signed-in preview, the
// claim (with the sign-in detour and the own-gift warning), the place, the activation that
// waits out a gift the backend still settles (every 5 s, at most 12 attempts), answers for
// an account that is no longer signed in, leaving the page, and its screenshots.

#include <gtest/gtest.h>

#include <any>
#include <cctype>
#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/gifts/gift_redeem_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/gifts/gift_links.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

// The account each RedeemWorld signs in with. A gift seeded with this owner is the user's own and
// brings up the own-gift warning; one from "buyer-9" does not.
constexpr const char* kOwner = "owner-7";
// The address in front of every backend route. Requests are matched and noted without it, which is
// why the tests count routes such as "/gifts/redeem".
const std::string kBase = "https://api.korvelvpn.test/api";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Every key answers itself.
std::shared_ptr<const toolkit::l10n::Localizations> keyTexts() {
  // With empty translation tables the page shows the message keys themselves, so the tests can
  // look for "gift_activating" and do not depend on any wording.
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), toolkit::l10n::Translations(),
                                                              toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
}

// Everything the redeem page needs around it, for the life of one object: a backend in process,
// preferences in memory, a signed-in account and a navigator. Much of it is installed in
// process-wide places (MyAPI, ApiEndpoint, Preferences, GiftLinks, the page's refresh hook), and
// the destructor puts those back. So worlds follow one another and must not overlap.
class RedeemWorld {
  ui::WidgetTester& _tester;
  async::Executor::Scope _scope;

 public:
  explicit RedeemWorld(ui::WidgetTester& tester) : _tester(tester), _scope(tester.executor()) {
    MyAPI::reset();
    // A location list left by an earlier test would take the place of the "/packages/full-list"
    // request that some tests count.
    forgetCachedFullPackageListForTesting();
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(tester.executor(), _fake));
    // The handler captures this, as does the refresh hook below, which is one reason why the world
    // can be neither copied nor assigned.
    _fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    Preferences::setStorage(_storage);
    GiftLinks::instance().pendingCode.setValue(std::nullopt);
    signIn(kOwner);
    // Replaces the reload of the home screen's list with a counter that answers at once, so a test
    // can tell whether a redeemed gift asked for it.
    GiftRedeemPage::refreshVpnList = [this] {
      ++refreshes;
      return async::makeReadyFuture();
    };
    // One recommended country with a choice of cities, so that a place is preselected.
    json::Json countries =
        backend::readJsonFile(std::filesystem::path(backend::BackendSettings{}.fixturesDir) / "packages_full_list.json")["data"];
    // The activation test expects group "de" in its request and the closed-place test closes "de";
    // both rest on this one recommendation.
    for (json::Json& country : countries) {
      if (country["id"] == "de") country["recommended"] = true;
    }
    _backend.module<backend::CatalogueRoutes>().setCatalogue(std::move(countries));
  }
  ~RedeemWorld() {
    // The page leaves the tree while the services it uses are still installed. The pumps and idle
    // after it let its timers and pending work run out before anything is taken away.
    _tester.pumpWidget(ui::SizedBox::create({}));
    for (int i = 0; i < 5; ++i) _tester.pump(100ms);
    _tester.idle();
    // The hook set by the constructor points into this object and would outlive it, so an empty
    // one takes its place.
    GiftRedeemPage::refreshVpnList = [] { return async::makeReadyFuture(); };
    GiftLinks::instance().pendingCode.setValue(std::nullopt);
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
    forgetCachedFullPackageListForTesting();
  }
  RedeemWorld(const RedeemWorld&) = delete;
  RedeemWorld& operator=(const RedeemWorld&) = delete;

  backend::ServiceApiState& state() { return _backend.state(); }

  void signIn(const std::string& owner) {
    // The token is valid for a year, so it does not run out in a test that moves the clock by
    // seconds. A second call with another owner plays a change of account.
    MyAPI::_adoptTokens(app::testing::accessTokenOf(owner, std::chrono::hours(24 * 365)), "rt-" + owner);
  }

  // A paid gift another account bought (or this one, with owner kOwner); its code.
  std::string gift(const std::string& owner = "buyer-9", json::Json extra = json::Json::object()) {
    extra["owner"] = owner;
    // A default the caller can override, as the screenshot test does with 12 months; the owner by
    // contrast comes from the parameter.
    if (!extra.contains("term_months")) extra["term_months"] = 3;
    return backend::GiftRoutes::addGift(state(), std::move(extra))["code"];
  }

  // Puts an empty "/" route under the redeem page, so that closing the page has somewhere to lead
  // and topRoute() can tell that it did.
  void open(const std::string& code) {
    ui::WidgetPtr root = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}});
    // The screenshot test hands the root to its own screen this way; the other tests get the key
    // texts from above.
    if (showRoot) {
      showRoot(root);
    } else {
      _tester.pumpWidget(ui::Localizations::create({.localizations = keyTexts(), .child = root}));
    }
    closed = navigator().push(
        MyNavigator::rightRoute(GiftRedeemPage::kRouteName, GiftRedeemPage::create({.code = code})));
    settle();
  }

  // Lets animations of up to 700 ms end (spinners never settle, so no pumpAndSettle).
  void settle() {
    _tester.idle();
    for (int i = 0; i < 7; ++i) _tester.pump(100ms);
  }
  void runFor(std::chrono::milliseconds span) {
    // Time moves in frames of 100 ms and not in one jump, so timers and rebuilds take turns as in
    // a running program. A span is rounded up to whole frames: 10100 ms makes 101 of them.
    for (auto done = 0ms; done < span; done += 100ms) _tester.pump(100ms);
  }

  bool shows(const std::string& name) const { return ui::find::byKey(key(name)).exists(); }
  bool showsText(const std::string& text) const { return ui::find::text(text).exists(); }
  void tapKey(const std::string& name) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(shows(name)) << name;
    _tester.tap(ui::find::byKey(key(name)));
    _tester.pump();
    // Each tap therefore costs 700 ms of virtual time, which counts towards the five seconds
    // between two activation attempts.
    settle();
  }
  bool pageShown() const { return ui::find::byType<GiftRedeemPage>().exists(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }

  std::optional<std::string> storedCode() {
    async::Future<std::optional<std::string>> reading = GiftLinks::instance().pending();
    // The stored code is read asynchronously, and the result is there once the executor has run
    // dry.
    _tester.idle();
    return reading.isReady() ? reading.value() : std::nullopt;
  }

  int count(const std::string& method, const std::string& route) const {
    int n = 0;
    // Adds one for each request whose method and route both match exactly; a route with a code in
    // it has to be given in full.
    for (const auto& r : seen) n += r.method == method && r.route == route;
    return n;
  }

  // The events of that name in a queue, once everything sent is written.
  std::vector<json::Json> events(const std::string& queue, const std::string& name) {
    _tester.idle();
    // The marker is sent after the events of interest. Once it is written, those before it are
    // too, so the queue can be read without missing a late one. The wait is at most 100 steps of
    // 10 ms, one second of virtual time.
    const async::Future<void> marker = TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object());
    for (int i = 0; i < 100 && !marker.isReady(); ++i) _tester.pump(10ms);
    marker.ignore();
    return recorded.named(queue, name);
  }

  int refreshes = 0;
  // The requests under kBase in order of arrival, including those the backend has no answer for.
  std::vector<backend::ReceivedRequest> seen;
  // Runs before the backend answers a request (a test's change of the world in between).
  std::function<void(const backend::ReceivedRequest&)> beforeAnswer;
  app::testing::RecordedEvents recorded;
  async::Future<std::any> closed;
  // Gives the tests a handle on the navigator, to go back or to see which route is on top without
  // a button on the page.
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  // Set before open() if the root is to be shown by something other than the bare tester.
  std::function<void(ui::WidgetPtr)> showRoot;

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    std::optional<backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    // A request that does not translate into one for the backend is answered with 404 and not
    // noted.
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    // Noted before the hook runs and before the answer, so count() already includes a request
    // whose answer the page has yet to see.
    seen.push_back(*received);
    // The point between asking and answering: a test can change the account here, and the answer
    // then arrives in a changed world.
    if (beforeAnswer) beforeAnswer(*received);
    std::optional<backend::BackendAnswer> a = _backend.answer(*received);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body);
  }

  std::shared_ptr<MemoryPreferencesStorage> _storage = std::make_shared<MemoryPreferencesStorage>();
  backend::ServiceApi _backend{backend::BackendSettings{}};
  // Built from _tester, which is declared further up and so already set. All three members below
  // private are ready before the constructor's body installs them.
  std::shared_ptr<toolkit::http::FakeHttpAdapter> _fake = toolkit::http::FakeHttpAdapter::create(_tester.executor());
};

class GiftRedeemPageTest : public ::testing::Test {
 protected:
  // Tall enough to hold a long page at once, as tapKey() itself does no scrolling.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 1400}}};
};

TEST_F(GiftRedeemPageTest, AnActivationIsTriedEveryFiveSecondsUntilTheBackendHasSettledTheGift) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  // The first three redeem calls are answered with "still settling", and the fourth goes through.
  backend::GiftRoutes::settleAfter(w.state(), 3);
  tester.idle();
  // Stores the code as a followed gift link would, so that the end of the test can show that the
  // activation clears it.
  async::Future<void> storing = GiftLinks::instance().setPending(code, false).future();
  tester.idle();
  ASSERT_TRUE(storing.isReady());

  w.open(code);
  ASSERT_TRUE(w.shows(GiftRedeemPage::kClaimKey));
  EXPECT_EQ(w.count("GET", "/gifts/card/" + code), 1);
  // The card is public and the preview belongs to the account, so a signed-in user causes one
  // request for each on opening.
  EXPECT_EQ(w.count("GET", "/gifts/redeem/" + code), 1) << "signed in: the preview comes at once";

  w.tapKey(GiftRedeemPage::kClaimKey);
  ASSERT_TRUE(w.showsText("gift_redeem_location_title")) << "the place step";
  EXPECT_EQ(w.count("GET", "/packages/full-list"), 1);
  ASSERT_TRUE(w.shows(GiftRedeemPage::kActivateKey));
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 0) << "nothing is redeemed before activate is pressed";

  // The first attempt goes out with the tap, at 0 s, and the tap takes 0.7 s. After 4 s more the
  // clock is at 4.7 s, still short of the second attempt at 5 s; one more second leads to 5.7 s.
  // Another 10.1 s ends at 15.8 s, past the attempts at 10 s and 15 s, which makes four.
  w.tapKey(GiftRedeemPage::kActivateKey);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 1);
  EXPECT_TRUE(w.showsText("gift_activating"));
  w.runFor(4000ms);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 1) << "the next attempt waits five seconds";
  w.runFor(1000ms);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 2);
  w.runFor(10100ms);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 4) << "three still settling, then the one that went through";
  w.settle();
  ASSERT_TRUE(w.shows(GiftRedeemPage::kSuccessKey));
  EXPECT_EQ(w.refreshes, 1) << "the home screen's list is asked to reload";
  EXPECT_EQ(w.storedCode(), std::nullopt) << "the activation cleared the pending code";

  // The refresh is replaced by a counter and sends nothing, so the last request seen is the redeem
  // call that went through.
  const json::Json body = json::readBounded(w.seen.back().body, 1 << 16).value();
  EXPECT_EQ(body["code"], code);
  // The user chose nothing: the recommended country was preselected, and a city with it.
  EXPECT_EQ(body["group_id"], "de");
  EXPECT_TRUE(body.contains("city_id"));
  // This world holds a single gift, so index 0 is the one under test.
  EXPECT_EQ(backend::GiftRoutes::snapshot(w.state())["gifts"][0]["status"], "activated");

  w.tapKey(GiftRedeemPage::kToVpnsKey);
  EXPECT_FALSE(w.pageShown()) << "back on the home screen";
  EXPECT_EQ(w.topRoute(), "/");
}

TEST_F(GiftRedeemPageTest, TwelveAnswersOfStillSettlingEndOnThePlaceStep) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  // Far more than the page will try, so the gift stays unsettled for the whole test.
  backend::GiftRoutes::settleAfter(w.state(), 1000);
  w.open(code);
  w.tapKey(GiftRedeemPage::kClaimKey);
  w.tapKey(GiftRedeemPage::kActivateKey);
  // Twelve attempts five seconds apart end with the one at 55 s; 70 s leaves room for its answer.
  w.runFor(70s);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), GiftRedeemPage::kMaxAttempts);
  EXPECT_TRUE(w.showsText("gift_err_gift_activation_pending"));
  EXPECT_TRUE(w.shows(GiftRedeemPage::kActivateKey)) << "the user may activate again";
  // Time for six more attempts, had the page kept its timer running.
  w.runFor(30s);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), GiftRedeemPage::kMaxAttempts) << "no attempt of its own after giving up";
  EXPECT_EQ(w.refreshes, 0);
}

TEST_F(GiftRedeemPageTest, AnActivationForAnAccountNoLongerSignedInIsDropped) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  // One unsettled answer, after which a retry would succeed. If the page did retry for the new
  // account, the gift would become activated and the status check below would fail.
  backend::GiftRoutes::settleAfter(w.state(), 1);
  w.open(code);
  w.tapKey(GiftRedeemPage::kClaimKey);
  w.tapKey(GiftRedeemPage::kActivateKey);
  ASSERT_EQ(w.count("POST", "/gifts/redeem"), 1);
  w.signIn("owner-8");  // another account while the gift is still settling
  // Goes past the five seconds at which the second attempt would be due.
  w.runFor(6s);
  EXPECT_EQ(w.count("POST", "/gifts/redeem"), 1) << "no retry redeems the gift for the new account";
  EXPECT_EQ(backend::GiftRoutes::snapshot(w.state())["gifts"][0]["status"], "paid");
  EXPECT_FALSE(w.shows(GiftRedeemPage::kSuccessKey));
  EXPECT_TRUE(w.shows(GiftRedeemPage::kActivateKey)) << "back on the place step";
  EXPECT_FALSE(w.shows(GiftRedeemPage::kClaimErrorKey)) << "without a message";
  EXPECT_EQ(w.refreshes, 0);
}

TEST_F(GiftRedeemPageTest, APreviewForAPreviousAccountIsDropped) {
  RedeemWorld w(tester);
  // The owner makes the two outcomes differ: a preview kept from owner-7 would call the gift the
  // user's own and bring up the warning after the claim.
  const std::string code = w.gift(kOwner);  // this account's own gift
  w.beforeAnswer = [&w](const backend::ReceivedRequest& r) {
    // Switches the account after the preview was asked for and before it is answered. The card's
    // route begins differently and does not set this off.
    if (r.route.starts_with("/gifts/redeem/")) w.signIn("owner-8");
  };
  w.open(code);
  ASSERT_TRUE(w.shows(GiftRedeemPage::kClaimKey));
  EXPECT_EQ(w.count("GET", "/gifts/redeem/" + code), 1);
  // From here on the account stays as it is, so the next preview is asked and answered for
  // owner-8.
  w.beforeAnswer = nullptr;
  // The dropped preview left the public card: the claim asks again, now for owner-8, whose
  // gift it is not, so no own-gift warning comes.
  w.tapKey(GiftRedeemPage::kClaimKey);
  EXPECT_FALSE(w.shows(GiftRedeemPage::kOwnOkKey));
  EXPECT_TRUE(w.showsText("gift_redeem_location_title"));
}

TEST_F(GiftRedeemPageTest, ACardThatCannotBeRedeemedSaysWhy) {
  struct Case {
    const char* name;
    // A function and not a code, because the gift has to be seeded in the world of its own round,
    // which does not exist yet when the table is built.
    std::function<std::string(RedeemWorld&)> code;
    std::string shown;
    bool claimable;
  };
  const std::vector<Case> cases = {
      {"no such gift", [](RedeemWorld&) { return std::string("ZZZZ9999ZZZZ9999"); }, "gift_err_gift_not_found", false},
      {"activated", [](RedeemWorld& w) { return w.gift("buyer-9", {{"status", "activated"}}); },
       "gift_err_gift_already_activated", false},
      {"expired", [](RedeemWorld& w) { return w.gift("buyer-9", {{"status", "expired"}}); }, "gift_err_gift_expired",
       false},
      {"unpaid", [](RedeemWorld& w) { return w.gift("buyer-9", {{"status", "pending_payment"}}); }, "gift_err_gift_unpaid",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, destroyed at the end of the round before the next one is set up.
    RedeemWorld w(tester);
    w.open(c.code(w));
    EXPECT_TRUE(w.showsText(c.shown));
    EXPECT_EQ(w.shows(GiftRedeemPage::kClaimKey), c.claimable);
  }
  RedeemWorld w(tester);
  w.open("ZZZZ9999ZZZZ9999");
  ASSERT_TRUE(w.shows(GiftRedeemPage::kErrorKey));
  // Events of a signed-in user go into a queue named after the account.
  const std::vector<json::Json> viewed = w.events(std::string("account_") + kOwner, "gift_card_viewed");
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(viewed[0]["props"]["state"], "gift_not_found");
  w.tapKey(GiftRedeemPage::kRetryKey);
  // Retry loads the card again, which makes two requests, while the view is still reported once.
  EXPECT_EQ(w.count("GET", "/gifts/card/ZZZZ9999ZZZZ9999"), 2);
  EXPECT_EQ(w.events(std::string("account_") + kOwner, "gift_card_viewed").size(), 1u) << "once per page";
}

TEST_F(GiftRedeemPageTest, ASignedOutClaimSignsInFirstAndKeepsTheCode) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  // Signs out the account the world started with, before the page is opened.
  MyAPI::_clearTokensForAccountChange();
  // Turns a code such as ABCD1234EFGH5678 into "abcd-1234 efgh5678": a dash, a space and small
  // letters, as somebody might type it. The counts below use the plain code, so they hold only if
  // the page has cleaned it up.
  std::string typed = code.substr(0, 4) + "-" + code.substr(4, 4) + " " + code.substr(8);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may have.
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  w.open(typed);  // the page normalises what it is given
  ASSERT_TRUE(w.shows(GiftRedeemPage::kClaimKey));
  EXPECT_EQ(w.count("GET", "/gifts/redeem/" + code), 0) << "no preview while signed out";
  EXPECT_TRUE(w.showsText("gift_claim_sign_in_hint"));

  w.tapKey(GiftRedeemPage::kClaimKey);
  EXPECT_EQ(w.topRoute(), LoginPage::kRouteName);
  EXPECT_EQ(w.storedCode(), code) << "kept across the detour";
  EXPECT_EQ(GiftLinks::instance().pendingCode.value(), std::nullopt) << "without opening a second redeem page";

  // The user leaves the sign-in page: nothing changes, the code stays pending.
  w.navigator().pop();
  w.settle();
  EXPECT_TRUE(w.shows(GiftRedeemPage::kClaimKey));
  EXPECT_EQ(w.storedCode(), code);

  w.tapKey(GiftRedeemPage::kClaimKey);
  ASSERT_EQ(w.topRoute(), LoginPage::kRouteName);
  // The account must be there before the sign-in page closes, because the redeem page carries on
  // with the claim as soon as the route returns.
  w.signIn(kOwner);
  // The result true reports a completed sign-in. The pop without a result further up was the user
  // giving up, and it left the page on the card.
  w.navigator().pop(std::any(true));
  w.settle();
  // No second tap on claim was needed: the return from signing in goes through the preview to the
  // place step.
  EXPECT_EQ(w.count("GET", "/gifts/redeem/" + code), 1) << "straight on to the preview";
  EXPECT_TRUE(w.showsText("gift_redeem_location_title"));
  EXPECT_EQ(w.storedCode(), code);
}

TEST_F(GiftRedeemPageTest, TheOwnGiftWarningCanBeCancelled) {
  RedeemWorld w(tester);
  // Bought by the signed-in account itself, so the claim stops at the warning.
  const std::string code = w.gift(kOwner);
  w.open(code);
  w.tapKey(GiftRedeemPage::kClaimKey);
  ASSERT_TRUE(w.shows(GiftRedeemPage::kOwnCancelKey));
  w.tapKey(GiftRedeemPage::kOwnCancelKey);
  EXPECT_TRUE(w.shows(GiftRedeemPage::kClaimKey)) << "the card step as it was";
  EXPECT_FALSE(w.showsText("gift_redeem_location_title"));
  // Cancelling has not used anything up: the same claim asks again, and this time it is confirmed.
  w.tapKey(GiftRedeemPage::kClaimKey);
  w.tapKey(GiftRedeemPage::kOwnOkKey);
  EXPECT_TRUE(w.showsText("gift_redeem_location_title"));
}

TEST_F(GiftRedeemPageTest, AClosedPlaceReturnsToThePlaceStep) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  // Closes the very country that is preselected, after the catalogue was set, so the page still
  // offers it and learns of the closure from the redeem call.
  backend::GiftRoutes::closeGroup(w.state(), "de");
  w.open(code);
  w.tapKey(GiftRedeemPage::kClaimKey);
  w.tapKey(GiftRedeemPage::kActivateKey);
  EXPECT_TRUE(w.showsText("gift_err_gift_location_unavailable"));
  // The page stays where another place can be chosen and activated.
  EXPECT_TRUE(w.shows(GiftRedeemPage::kActivateKey));
}

TEST_F(GiftRedeemPageTest, BackOnThePlaceStepReturnsToTheCardAndClosingDropsTheCode) {
  RedeemWorld w(tester);
  const std::string code = w.gift();
  async::Future<void> storing = GiftLinks::instance().setPending(code).future();
  tester.idle();
  w.open(code);
  w.tapKey(GiftRedeemPage::kClaimKey);
  ASSERT_TRUE(w.showsText("gift_redeem_location_title"));
  // Unlike pop(), maybePop() lets the page deal with the gesture itself: on the place step it goes
  // back one step and keeps its route.
  w.navigator().maybePop();  // the back gesture
  w.settle();
  EXPECT_TRUE(w.pageShown()) << "the place step does not pop";
  EXPECT_TRUE(w.shows(GiftRedeemPage::kClaimKey));
  w.tapKey(GiftRedeemPage::kClaimKey);
  // The places are asked for again on each entry to the step, so the second visit adds a second
  // request.
  EXPECT_EQ(w.count("GET", "/packages/full-list"), 2);
  EXPECT_TRUE(w.shows(GiftRedeemPage::kActivateKey));

  // Back to the card, which has the button for closing the page.
  w.navigator().maybePop();
  w.settle();
  w.tapKey(GiftRedeemPage::kLaterKey);
  EXPECT_FALSE(w.pageShown());
  // The code was stored before the page opened, so its absence here is the work of closing the
  // page.
  EXPECT_EQ(w.storedCode(), std::nullopt) << "closed before activation: the code is dropped";
  EXPECT_EQ(GiftLinks::instance().pendingCode.value(), std::nullopt);
}

// The card and place steps as users see them, in every look.
TEST(GiftRedeemPageScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Declared before the world that uses its tester, so it is destroyed after it; the world's
    // destructor still pumps that tester.
    screen_testing::AppScreen screen(look);
    RedeemWorld w(screen.tester());
    // Has to be set before open(), which decides there how the root is shown.
    w.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    const std::string code = w.gift("buyer-9", {{"term_months", 12},
                                                {"sender_name", "Maya"},
                                                {"recipient_name", "Leo"},
                                                {"message", "Happy birthday! Stay safe online."},
                                                {"expires_at", "2027-06-01T00:00:00Z"}});
    w.open(code);
    // Pictures load asynchronously, and a screenshot taken sooner could miss them. The place step
    // brings its own and is waited for again.
    screen.waitForImages();
    screen.screenshot("gift_redeem_card");
    w.tapKey(GiftRedeemPage::kClaimKey);
    screen.waitForImages();
    screen.screenshot("gift_redeem_place");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
