// The home page's suspended services over a scripted backend on virtual time: the load (only
// the latest load of the current account stores its result), a failed load keeping the list,
// the user's reload and the notice the home screen announces.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::http::FakeReply;

// Loads the suspended services through the page's own methods and compares the stored list and its
// loading, failed and retrying flags with the scripted replies. Delayed replies make loads overlap
// or outlive an account change, which shows whose result is kept. The remaining tests check the
// notice built from that list and how often an ordinary fetch brings a suspended load with it.
// Notice dismissals are shared by the process, so they are reset before each test.
class HomeSuspendedTest : public testing::HomeConnectionWorld {
 protected:
  void SetUp() override { SuspendedNoticeDismissals::instance().reset(); }
  std::string url() const { return ApiEndpoint::current() + "/services/suspended"; }
  // Without a date the restore_until key is left out altogether, not sent as an empty string.
  static json::Json stopped(const std::string& id, const std::string& until = "") {
    json::Json j = {{"id", id}, {"location_name", "Oslo"}, {"country", "NO"}, {"price", "5"}, {"currency", "USD"}};
    if (!until.empty()) j["restore_until"] = until;
    return j;
  }
  static FakeReply list(std::vector<json::Json> items) {
    return FakeReply::json(200, {{"status", "success"}, {"data", items}});
  }
  std::vector<std::string> shownIds() {
    std::vector<std::string> ids;
    for (const SuspendedService& s : state()._suspended._suspendedServices) ids.push_back(s.id());
    return ids;
  }
  std::size_t loads() const {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : backend->requests()) {
      if (r.url.find("/services/suspended") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(HomeSuspendedTest, ALoadStoresTheListForTheCurrentAccount) {
  openPage();
  backend->on("GET", url(), list({stopped("71"), stopped("72", "2026-12-31")}));
  settle(state()._loadSuspendedServices());
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"71", "72"}));
  EXPECT_FALSE(state()._suspended._suspendedLoading);
  EXPECT_FALSE(state()._suspended._suspendedFailed);
  ASSERT_TRUE(state()._suspended._suspendedScope.has_value());
  // The owner and the account revision are stored with the list, which ties it to the account it
  // was loaded for.
  EXPECT_EQ(state()._suspended._suspendedLoadOwner, std::optional<std::string>("owner-1"));
  EXPECT_EQ(state()._suspended._suspendedLoadRevision, MyAPI::accountRevision().value());
}

TEST_F(HomeSuspendedTest, AFailedLoadKeepsThePreviousListAndMarksTheFailure) {
  openPage();
  backend->on("GET", url(), list({stopped("71")}));
  settle(state()._loadSuspendedServices());
  // Three ways to fail: an error status, a success without data, and a 200 whose body says "fail".
  // The last carries an empty array, so a load that ignored the status would wipe the list.
  for (FakeReply reply : {FakeReply::json(500, {{"status", "error"}}), FakeReply::json(200, {{"status", "success"}}),
                          FakeReply::json(200, {{"status", "fail"}, {"data", json::Json::array()}})}) {
    backend->on("GET", url(), std::move(reply));
    settle(state()._loadSuspendedServices());
    EXPECT_TRUE(state()._suspended._suspendedFailed);
    EXPECT_EQ(shownIds(), std::vector<std::string>{"71"});
  }
  backend->on("GET", url(), list({}));
  settle(state()._loadSuspendedServices());
  EXPECT_FALSE(state()._suspended._suspendedFailed);
  EXPECT_TRUE(shownIds().empty()) << "an empty list is a list";
}

TEST_F(HomeSuspendedTest, OnlyTheLatestOfTwoLoadsStoresItsResult) {
  openPage();
  // The two replies are used up in order: the first load gets "old" after 2 s, the second "new"
  // after 100 ms.
  backend->once("GET", url(), list({stopped("old")}).after(2s));
  backend->once("GET", url(), list({stopped("new")}).after(100ms));
  auto first = state()._loadSuspendedServices().future();
  // Lets the first request go out before the second, so that each takes the reply meant for it.
  tester.pump(10ms);
  auto second = state()._loadSuspendedServices().future();
  settle(second);
  settle(first);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"new"}) << "the first finished last and was dropped";
}

TEST_F(HomeSuspendedTest, ALoadThatEndsAfterAnAccountChangeStoresNothing) {
  openPage();
  backend->on("GET", url(), list({stopped("71")}).after(1s));
  auto load = state()._loadSuspendedServices().future();
  // The request has to leave under owner-1 before the account changes; its answer then arrives a
  // second later, under owner-2.
  tester.pump(10ms);
  signIn("owner-2");
  settle(load);
  EXPECT_TRUE(shownIds().empty());
  EXPECT_TRUE(state()._suspended._suspendedLoading) << "no load of the new account has ended yet";
}

TEST_F(HomeSuspendedTest, SignedOutNoLoadStartsAndNothingIsAnnounced) {
  openPage();
  state()._suspended._suspendedServices = {SuspendedService::fromJson(stopped("71"))};
  signOut();
  backend->clearRequests();
  settle(state()._loadSuspendedServices());
  EXPECT_EQ(loads(), 0u);
  // Signing out emptied the list, so it is filled again by hand. The notice must then be empty
  // because nobody is signed in, not for lack of services.
  state()._suspended._suspendedServices = {SuspendedService::fromJson(stopped("71"))};
  EXPECT_TRUE(state()._suspended._suspendedNotice().empty());
}

TEST_F(HomeSuspendedTest, AReloadShowsItsProgressAndASecondOneIsIgnored) {
  openPage();
  backend->on("GET", url(), list({stopped("71")}).after(1s));
  backend->clearRequests();
  auto reload = state()._retrySuspendedServices().future();
  tester.pump(10ms);
  EXPECT_TRUE(state()._suspended._suspendedRetrying);
  auto ignored = state()._retrySuspendedServices().future();
  // The second call ends at once instead of joining the running reload, and the single load
  // counted below confirms that it sent nothing.
  EXPECT_TRUE(ignored.isReady());
  settle(reload);
  EXPECT_FALSE(state()._suspended._suspendedRetrying);
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"71"});
}

TEST_F(HomeSuspendedTest, TheNoticeLeavesOutRestoringServicesAndFollowsDismissals) {
  openPage();
  json::Json restoring = stopped("73");
  // A service already being restored needs nothing from the user, so of the two only "71" is
  // announced.
  restoring["renewal_action"] = "restoring";
  state()._suspended._suspendedServices = {SuspendedService::fromJson(stopped("71")),
                                           SuspendedService::fromJson(restoring)};
  std::vector<SuspendedService> notice = state()._suspended._suspendedNotice();
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice.front().id(), "71");

  settle(SuspendedNoticeDismissals::instance().dismiss(notice, tester.clock().wallNow()));
  EXPECT_TRUE(state()._suspended._suspendedNotice().empty()) << "hidden for a day";
  const time::WallTime later = tester.clock().wallNow() + 24h;
  // The later time is passed in, so the clock need not move. The whole list goes in, and the
  // restoring service is left out here too, which gives 1 and not 2.
  EXPECT_EQ(SuspendedNoticeDismissals::instance().visible(state()._suspended._suspendedServices, later).size(), 1u)
      << "back a day later";
}

TEST_F(HomeSuspendedTest, AFetchLoadsTheSuspendedServicesAtMostEveryFiveMinutes) {
  openPage();
  backend->on("GET", url(), list({stopped("71")}));
  // Opening the page may already have used up the turn; clearing the stamp makes the next fetch
  // due for certain.
  state()._polling._pollPolicy.clearSuspendedStamp();
  backend->clearRequests();
  settle(state()._revalidateActiveServersInBackground(true));
  tester.pump(100ms);
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"71"});
  // Only about 100 ms have passed since the stamp, far less than the 300 s needed, and forcing the
  // fetch does not force the suspended load.
  settle(state()._revalidateActiveServersInBackground(true));
  tester.pump(100ms);
  EXPECT_EQ(loads(), 1u) << "not due again yet";
}

}  // namespace
}  // namespace korvel::app
