// The pending renewal: which ids it takes, the one record in "pending_service_renewal_owned_v1"
// and its owner, the 500 ms wait for the root navigator and a signed-in user, one renewal
// open at a time, a newer request replacing an older one, the record surviving a restart of
// the app (the preferences opened again over the same files) for the same account only, and
// the checks openPage and open make before they show anything. The page itself is a marker
// widget here; the app's own page over the local backend is the TLS test's.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/preferences/preferences.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using testing::signInForTest;
using testing::signOutForTest;

constexpr const char* kFolder = "/home/u/.local/share/Korvel/KorvelVPN";

// Drives the action against a widget tree, a clock and a file system that live in memory. Each
// page the action asks for is recorded in requests and shown as a keyed box, so a test can check
// both the inputs and what is on screen.
class ServiceRenewalActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyAPI::reset();
    // reset also forgets the screen, so it has to run before setScreen.
    ServiceRenewalAction::reset();
    openStore();
    ServiceRenewalAction::setScreen(
        {.rootNavigator = [] { return zelNavigatorKey()->currentState<ui::NavigatorState>(); },
         .buildPage = [this](ServiceRenewalPageRequest request) {
           // The key text is taken first, because the request is moved into the list on the next
           // line.
           const std::string key = "page-" + request.serviceId;
           requests.push_back(std::move(request));
           return ui::SizedBox::create({.key = ui::ValueKey<std::string>::make(key), .height = 200});
         }});
  }
  void TearDown() override {
    // Comes first so that the wait is cancelled and its token cleared. When the empty tree then
    // closes an open page, present finds its issue stale and does not start a restore. It also
    // drops the screen's builder, which points to this fixture.
    ServiceRenewalAction::reset();
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    Preferences::setStorage(nullptr);
    MyAPI::reset();
  }

  // A store over the same files, as a new run of the app opens it.
  void openStore() {
    // Only the store object is new. The files member outlives it, so whatever an earlier store
    // wrote is found again, as after a restart.
    Preferences::setStorage(
        std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{files, [] { return std::string(kFolder); }, 7}));
  }

  void mountRootNavigator() {
    tester.pumpWidget(ui::Navigator::create(
        {.key = zelNavigatorKey(), .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  // Dereferences the state directly, so mountRootNavigator must have run before.
  ui::NavigatorState& navigator() { return *zelNavigatorKey()->currentState<ui::NavigatorState>(); }
  ui::BuildContext& rootContext() { return navigator().context(); }

  template <class T>
  T await(toolkit::async::Future<T> f) {
    // Pumps up to 200 frames of 10 ms, which is 2 s of the tester's clock. An operation that needs
    // several frames can therefore let ticks of the 500 ms wait pass as well.
    for (int frame = 0; frame < 200 && !f.isReady(); ++frame) tester.pump(10ms);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  void await(toolkit::async::Future<void> f) {
    for (int frame = 0; frame < 200 && !f.isReady(); ++frame) tester.pump(10ms);
    EXPECT_TRUE(f.isReady());
    // value() is called for its effect of rethrowing a failure, and only on a ready future.
    if (f.isReady()) f.value();
  }

  std::optional<std::string> stored() {
    const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return prefs->getString(ServiceRenewalAction::kPendingKey);
  }
  // Writes the preference directly, past the action, so that tests can plant records enqueue would
  // never produce.
  void store(const std::string& text) {
    const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    EXPECT_TRUE(await(prefs->setString(ServiceRenewalAction::kPendingKey, text)));
  }
  // A missing record becomes JSON null, so a comparison with an expected object fails as a
  // mismatch and not as a parse error.
  json::Json storedRecord() { return json::parse(stored().value_or("null")).value(); }

  bool pageShown(const std::string& id) { return find::byKey(ui::ValueKey<std::string>::make("page-" + id)).exists(); }
  AccountRequestScope scopeNow() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

  std::vector<std::string> unhandled;
  // Declared after the list it fills, so the handler goes away before the list does. In the same
  // way the executor scope and the files follow the tester whose executor and clock they use.
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope loop{tester.executor()};
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(tester.clock());
  std::vector<ServiceRenewalPageRequest> requests;
};

TEST_F(ServiceRenewalActionTest, OnlyServiceIdsAreStored) {
  signInForTest("alice");
  // Covers zero, leading zeros, letters, twenty digits, the empty text, a space, a sign and a
  // fraction. enqueue returns before it sets pending or writes, so both must stay empty.
  for (const char* id : {"0", "007", "abc", "4a2", "12345678901234567890", "", " 42", "-1", "4.2"}) {
    await(ServiceRenewalAction::enqueue(id, false));
    EXPECT_EQ(stored(), std::nullopt) << "'" << id << "'";
    EXPECT_FALSE(ServiceRenewalAction::pending()) << "'" << id << "'";
  }
  await(ServiceRenewalAction::enqueue("1234567890123456789", false));
  EXPECT_EQ(storedRecord().value("id", ""), "1234567890123456789") << "nineteen digits are an id";
}

TEST_F(ServiceRenewalActionTest, TheRecordHoldsTheNewestRequestAndItsOwner) {
  signInForTest("alice");
  await(ServiceRenewalAction::enqueue("7", true, {.preferredTermMonths = 12}));
  EXPECT_EQ(storedRecord(), (json::Json{{"id", "7"}, {"owner", "alice"}, {"preferred_term_months", "12"}, {"autorenew", "1"}}));
  // Replaces the record as a whole: neither the term nor the automatic renewal of the first
  // request may be left over.
  await(ServiceRenewalAction::enqueue("8", false, {.preferredTermMonths = 6}));
  EXPECT_EQ(storedRecord(), (json::Json{{"id", "8"}, {"owner", "alice"}})) << "a six-month term is not kept";

  // Only the second opens, as the sheet, without a preferred term.
  mountRootNavigator();
  // 600 ms is longer than one period of 500 ms, so the wait ticks at least once.
  tester.pump(600ms);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].serviceId, "8");
  EXPECT_FALSE(requests[0].fullPage);
  EXPECT_EQ(requests[0].preferredTermMonths, std::nullopt);
  // Ten more periods pass without another page, which shows that the timer stopped when the
  // request was taken up.
  tester.pump(5s);
  EXPECT_EQ(requests.size(), 1u) << "one page per request";
  EXPECT_EQ(stored(), std::nullopt) << "removed before the page was shown";
}

TEST_F(ServiceRenewalActionTest, TheRequestWaitsForTheRootNavigatorAndASignedInUser) {
  signInForTest("alice");
  await(ServiceRenewalAction::enqueue("42", true, {.preferredTermMonths = 12}));
  // Six periods go by; each tick finds no navigator and leaves the request pending.
  tester.pump(3s);
  EXPECT_TRUE(requests.empty()) << "no root navigator yet";
  ASSERT_TRUE(ServiceRenewalAction::pending());
  EXPECT_EQ(ServiceRenewalAction::pending()->serviceId, "42");

  mountRootNavigator();
  // Together 501 ms, just over one period, so a tick falls inside wherever between two ticks the
  // navigator was mounted.
  tester.pump(499ms);
  tester.pump(2ms);
  ASSERT_EQ(requests.size(), 1u) << "within one period of the wait";
  EXPECT_TRUE(pageShown("42"));
  EXPECT_EQ(navigator().currentRoute()->settings().name, ServiceRenewalAction::kRouteName);
  const ServiceRenewalPageRequest& page = requests[0];
  EXPECT_TRUE(page.fullPage) << "an automatic renewal opens the full page";
  EXPECT_TRUE(page.initialSubscribe);
  EXPECT_FALSE(page.forcePay);
  EXPECT_FALSE(page.useReferralBalance);
  EXPECT_EQ(page.preferredTermMonths, 12);
  EXPECT_EQ(page.accountScope.owner(), "alice");
  ASSERT_TRUE(page.isCurrent);
  EXPECT_TRUE(page.isCurrent());
  // The request has moved from pending to opening, and its record is gone although the page is
  // still open.
  EXPECT_EQ(ServiceRenewalAction::opening(), "42");
  EXPECT_FALSE(ServiceRenewalAction::pending());
  EXPECT_EQ(stored(), std::nullopt);

  // Closing the page completes the future present is waiting for, and present then clears opening.
  navigator().pop();
  tester.pumpAndSettle();
  EXPECT_EQ(ServiceRenewalAction::opening(), std::nullopt) << "idle once the page is closed";
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(ServiceRenewalActionTest, OneRenewalIsOpenAtATimeAndANewerRequestStopsTheOpenOne) {
  signInForTest("alice");
  mountRootNavigator();
  await(ServiceRenewalAction::enqueue("42", false));
  tester.pump(600ms);
  ASSERT_EQ(requests.size(), 1u);
  // A copy, because the list grows when the second page is built and a reference into it could
  // dangle.
  const CurrencyTest firstPage = requests[0].isCurrent;

  // The same id is ignored before a new token is issued, so the open page's test still holds and
  // nothing is written.
  await(ServiceRenewalAction::enqueue("42", false));
  EXPECT_FALSE(ServiceRenewalAction::pending()) << "the open service's renewal is not queued again";
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(firstPage());

  // Another id does issue a new token. The first page stays on screen, but its test fails from now
  // on.
  await(ServiceRenewalAction::enqueue("43", false));
  // The ticks of these 3 s find a renewal open and return, while the record of 43 stays stored and
  // would survive a restart.
  tester.pump(3s);
  EXPECT_EQ(requests.size(), 1u) << "waits while the first is open";
  EXPECT_FALSE(firstPage()) << "the open page no longer acts for a superseded request";
  EXPECT_EQ(storedRecord().value("id", ""), "43");

  navigator().pop();
  tester.pumpAndSettle();
  // The next tick after the close opens 43; the wait for it was running all along.
  tester.pump(600ms);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].serviceId, "43");
  EXPECT_TRUE(pageShown("43"));
  EXPECT_EQ(ServiceRenewalAction::opening(), "43");
}

TEST_F(ServiceRenewalActionTest, AStoredRequestSurvivesARestartForTheSameAccount) {
  signInForTest("alice");
  await(ServiceRenewalAction::enqueue("42", true));
  tester.pump(2s);
  EXPECT_TRUE(requests.empty()) << "never shown: no root navigator";

  // The app ends and starts again, with the same account signed in.
  ServiceRenewalAction::reset();
  // reset stands in for the end of the process and forgot the screen, so it is installed again as
  // at start-up.
  ServiceRenewalAction::setScreen(
      {.rootNavigator = [] { return zelNavigatorKey()->currentState<ui::NavigatorState>(); },
       .buildPage = [this](ServiceRenewalPageRequest request) {
         requests.push_back(std::move(request));
         return ui::SizedBox::create({});
       }});
  // Opened before restore, so the record is read back from the files and not from what the first
  // store held in memory.
  openStore();
  await(ServiceRenewalAction::restore());
  ASSERT_TRUE(ServiceRenewalAction::pending());
  EXPECT_EQ(ServiceRenewalAction::pending()->serviceId, "42");
  // Carried by the entry "autorenew" with the text "1" in the stored record.
  EXPECT_TRUE(ServiceRenewalAction::pending()->wantsAutorenew);
  mountRootNavigator();
  tester.pump(600ms);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].serviceId, "42");
  EXPECT_TRUE(requests[0].initialSubscribe);
}

TEST_F(ServiceRenewalActionTest, ForeignOrUnreadableRecordsAreNotRestoredAndStay) {
  signInForTest("alice");
  mountRootNavigator();
  // In order: another owner, an empty owner, no owner, an id that is a number, five entries where
  // four are the limit, an array, a missing closing brace, and text that is no JSON.
  for (const char* record : {
           R"({"id":"42","owner":"bob"})",
           R"({"id":"42","owner":""})",
           R"({"id":"42"})",
           R"({"id":42,"owner":"alice"})",
           R"({"id":"42","owner":"alice","autorenew":"1","preferred_term_months":"12","extra":"x"})",
           R"(["42","alice"])",
           R"({"id":"42","owner":"alice")",
           "not json",
       }) {
    store(record);
    await(ServiceRenewalAction::restore());
    // Two periods, so that a wait started by mistake would have opened a page by now; a navigator
    // is mounted and alice is signed in.
    tester.pump(1s);
    EXPECT_FALSE(ServiceRenewalAction::pending()) << record;
    EXPECT_TRUE(requests.empty()) << record;
    EXPECT_EQ(stored(), record) << "left as it is";
  }
  // The counterpart with three entries, within the accepted two to four, which shows that the
  // refusals above do not come from the set-up.
  store(R"({"id":"42","owner":"alice","preferred_term_months":"12"})");
  await(ServiceRenewalAction::restore());
  tester.pump(600ms);
  ASSERT_EQ(requests.size(), 1u) << "the account's own record";
  EXPECT_EQ(requests[0].preferredTermMonths, 12);
  EXPECT_FALSE(requests[0].fullPage);
}

TEST_F(ServiceRenewalActionTest, ARequestMadeWhileSignedOutIsDroppedWhenSomebodySignsIn) {
  mountRootNavigator();
  await(ServiceRenewalAction::enqueue("42", false));
  // With nobody signed in the scope's owner is empty, and the request is stored and kept pending
  // all the same.
  EXPECT_EQ(storedRecord(), (json::Json{{"id", "42"}, {"owner", ""}}));
  tester.pump(3s);
  EXPECT_TRUE(requests.empty()) << "nobody signed in";
  ASSERT_TRUE(ServiceRenewalAction::pending());

  // Signing in makes the signed-out scope lapse. The next tick sees that, cancels the timer and
  // clears pending.
  signInForTest("alice");
  tester.pump(3s);
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(ServiceRenewalAction::pending()) << "the wait ended";
  // Stopped twice over: the action still remembers the signed-out scope, which is no longer
  // current, and readRecord would refuse the empty owner anyway.
  await(ServiceRenewalAction::restore());
  tester.pump(1s);
  EXPECT_TRUE(requests.empty()) << "a record without owner is never restored";
}

TEST_F(ServiceRenewalActionTest, SigningOutEndsTheWait) {
  signInForTest("alice");
  await(ServiceRenewalAction::enqueue("42", false));
  // Nothing is pumped between sign-out and sign-in, so no tick sees the signed-out state. The wait
  // ends because a scope stands for one session, even though the owner is alice both times.
  signOutForTest();
  signInForTest("alice");
  mountRootNavigator();
  tester.pump(3s);
  EXPECT_TRUE(requests.empty()) << "another sign-in is another session";
  EXPECT_FALSE(ServiceRenewalAction::pending());
}

TEST_F(ServiceRenewalActionTest, OpenPageShowsThePageOnlyWhileItsChecksHold) {
  signInForTest("alice");
  mountRootNavigator();
  // Captured for alice and used again below after bob has signed in, where the scope alone must
  // stop the page.
  const AccountRequestScope scope = scopeNow();

  // Can be awaited although no page is ever closed, since a refused opening completes at once.
  await(ServiceRenewalAction::openPage(rootContext(), "42", scope, {.isCurrent = [] { return false; }}));
  EXPECT_TRUE(requests.empty()) << "the caller's test says no";

  signInForTest("bob");
  await(ServiceRenewalAction::openPage(rootContext(), "42", scope));
  EXPECT_TRUE(requests.empty()) << "another account";

  bool callerCurrent = true;
  // Kept and not awaited: it completes only when the page is closed, which the test does at its
  // end.
  toolkit::async::Future<void> closed = ServiceRenewalAction::openPage(
      rootContext(), "42", scopeNow(),
      {.preferredTermMonths = 12, .isCurrent = [&] { return callerCurrent; }, .forcePay = true});
  tester.pumpAndSettle();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(navigator().currentRoute()->settings().name, "Service Renewal Page");
  const ServiceRenewalPageRequest& page = requests[0];
  EXPECT_TRUE(page.fullPage);
  EXPECT_TRUE(page.forcePay);
  EXPECT_FALSE(page.initialSubscribe);
  EXPECT_EQ(page.preferredTermMonths, 12);
  EXPECT_TRUE(page.isCurrent());
  callerCurrent = false;
  EXPECT_FALSE(page.isCurrent()) << "the caller's test is part of the page's";
  // Set back to true first, so that only the sign-out can make the next check fail.
  callerCurrent = true;
  signOutForTest();
  EXPECT_FALSE(page.isCurrent()) << "and so is the scope";
  // Losing the session makes the page's test fail but does not close the page; the future stays
  // open until the pop.
  EXPECT_FALSE(closed.isReady());
  navigator().pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(closed.isReady()) << "completes when the page is closed";
}

TEST_F(ServiceRenewalActionTest, OpenShowsTheSheetWithTheNotificationOrTheFullPageForAnAutomaticRenewal) {
  signInForTest("alice");
  mountRootNavigator();
  // A fixed time, 19000 days after the clock's epoch, to check that it reaches the sheet
  // unchanged.
  const time::WallTime at = time::WallTime(std::chrono::hours(24 * 19000));
  // The result is ignored because it completes only when the sheet is closed further down.
  ServiceRenewalAction::open(rootContext(), "42", false, {.at = at, .body = "Body", .title = "Title"}).ignore();
  tester.pumpAndSettle();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].fullPage);
  EXPECT_EQ(requests[0].title, "Title");
  EXPECT_EQ(requests[0].body, "Body");
  EXPECT_EQ(requests[0].at, at);
  EXPECT_TRUE(pageShown("42")) << "inside the sheet";
  // The route name is given only to the pushed full page, which tells the two ways of showing a
  // renewal apart.
  EXPECT_NE(navigator().currentRoute()->settings().name, ServiceRenewalAction::kRouteName);
  navigator().pop();
  tester.pumpAndSettle();

  ServiceRenewalAction::open(rootContext(), "43", true, {.title = "Title"}).ignore();
  tester.pumpAndSettle();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].fullPage);
  EXPECT_TRUE(requests[1].initialSubscribe);
  // The title was passed to open, but the full page does not take it over.
  EXPECT_EQ(requests[1].title, std::nullopt);
  EXPECT_EQ(navigator().currentRoute()->settings().name, ServiceRenewalAction::kRouteName);
}

}  // namespace
}  // namespace korvel::app
