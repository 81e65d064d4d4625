// The rating prompt's review flow on virtual time: a store build with the store's rating
// dialog (a stand-in: no store exists here), the server's consent through the account info
// with the review prompt header, and what stops the flow on the way.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/store/review/store_review.h"
#include "app/services/preferences/preferences.h"
#include "app/services/store/review/store_rating_dialog.h"
#include "app/services/store/review/store_review_state.h"
#include "app/services/store/tests/scripted_store.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;
using json::Json;

const std::string kInfoUrl = "https://api.korvelvpn.test/api/account/info";
constexpr std::int64_t kHourMs = 3600LL * 1000;

// Stands in for the store's own rating dialog.
class RatingDialog : public StoreRatingDialog {
 public:
  async::Future<bool> isAvailable() override { return async::makeReadyFuture(available); }
  async::Future<void> requestReview() override {
    ++requests;
    if (fails) return async::makeFailedFuture<void>(std::make_exception_ptr(std::runtime_error("store said no")));
    return async::makeReadyFuture();
  }
  bool available = true;
  bool fails = false;
  int requests = 0;
};

class StoreReviewFlowTest : public testing::AppLoopTest {
 public:  // the case table reaches the fixture from outside
  StoreReviewFlowTest() {
    StoreReview::resetForTesting();
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::accessToken = "access-1";
    store = testing::ScriptedStore::install();
    installStoreRatingDialog(dialog);
    StoreReview::momentCheck = [this] { return calm; };
  }
  ~StoreReviewFlowTest() override {
    StoreReview::momentCheck = nullptr;
    installStoreRatingDialog(nullptr);
    installStorePlugin(nullptr);
    executor.runUntilIdle();
    StoreReview::resetForTesting();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  std::int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
  }
  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  // Three successes on two days, the first four days ago: nothing local holds the prompt back.
  void seedReady() {
    StoreReviewState state;
    state.successes = 3;
    state.firstSuccess = nowMs() - 96 * kHourMs;
    state.days = {"2026-01-01", "2026-01-02"};
    seed(state);
  }
  void seed(const StoreReviewState& state) { await(prefs()->setString(kStoreReviewStateKey, state.toText())); }
  StoreReviewState stored() { return StoreReviewState::fromText(prefs()->getString(kStoreReviewStateKey)); }
  void consent(Json data) {
    fake->on("GET", kInfoUrl, http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(data)}}));
  }
  std::vector<http::FakeRequest> infoRequests() const {
    std::vector<http::FakeRequest> found;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url == kInfoUrl) found.push_back(r);
    }
    return found;
  }
  // A successful connect, then the flow's wait and everything after it.
  void connect() {
    async::Future<void> done = StoreReview::afterConnect([this] { return current; }, true);
    settle(done, 1min);
    executor.runUntilIdle();
  }
  bool logged(std::string_view fragment) const { return logs.containsFragment(fragment); }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  async::Executor::Scope scope{executor};
  std::shared_ptr<testing::ScriptedStore> store;
  std::shared_ptr<RatingDialog> dialog = std::make_shared<RatingDialog>();
  bool calm = true;
  bool current = true;
};

TEST_F(StoreReviewFlowTest, WhenEverythingAgreesTheStoresDialogIsRequestedOnceAfterTheWait) {
  seedReady();
  consent(Json{{"review_prompt_eligible", true}});
  async::Future<void> done = StoreReview::afterConnect([this] { return current; }, true);
  executor.advance(2900ms);
  EXPECT_EQ(dialog->requests, 0) << "not before the wait";
  EXPECT_TRUE(infoRequests().empty());
  settle(done, 1min);
  EXPECT_EQ(dialog->requests, 1);
  const std::vector<http::FakeRequest> asked = infoRequests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].headers.value("X-Review-Prompt").value_or(""), "1");
  const StoreReviewState state = stored();
  EXPECT_EQ(state.successes, 4);
  EXPECT_EQ(state.lastRequest, nowMs());
  EXPECT_EQ(state.serverNo, std::nullopt);

  clock.advance(1h);
  connect();
  EXPECT_EQ(dialog->requests, 1) << "once per process run";
  EXPECT_EQ(infoRequests().size(), 1u);
}

TEST_F(StoreReviewFlowTest, WhatStopsTheFlowBeforeTheDialog) {
  struct Case {
    const char* name;
    std::function<void(StoreReviewFlowTest&)> arrange;
    int serverCalls;
    bool refusalStored;
  } cases[] = {
      {"no store: no store build", [](StoreReviewFlowTest&) { installStorePlugin(nullptr); }, 0, false},
      {"a store other than Google Play",
       [](StoreReviewFlowTest& t) { t.store->storeKind = StoreKind::appStore; }, 0, false},
      {"no calm moment", [](StoreReviewFlowTest& t) { t.calm = false; }, 0, false},
      {"no home page", [](StoreReviewFlowTest&) { StoreReview::momentCheck = nullptr; }, 0, false},
      {"a newer attempt", [](StoreReviewFlowTest& t) { t.current = false; }, 0, false},
      {"a local blocker",
       [](StoreReviewFlowTest& t) {
         StoreReviewState s = t.stored();
         s.lastFailure = t.nowMs() - 10 * 60 * 1000;
         t.seed(s);
       },
       0, false},
      {"a reply without the flag", [](StoreReviewFlowTest& t) { t.consent(Json{{"client_id", "c-1"}}); }, 1, true},
      {"a failed reply",
       [](StoreReviewFlowTest& t) {
         t.fake->on("GET", kInfoUrl, http::FakeReply::json(500, Json{{"status", "error"}}));
       },
       1, true},
      {"signed out", [](StoreReviewFlowTest&) { MyAPI::accessToken.reset(); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreReview::resetForTesting();
    fake->clearRequests();
    store = testing::ScriptedStore::install();
    StoreReview::momentCheck = [this] { return calm; };
    calm = true;
    current = true;
    MyAPI::accessToken = "access-1";
    dialog->requests = 0;
    seedReady();
    consent(Json{{"review_prompt_eligible", true}});
    c.arrange(*this);
    connect();
    EXPECT_EQ(dialog->requests, 0);
    EXPECT_EQ(infoRequests().size(), static_cast<std::size_t>(c.serverCalls));
    const StoreReviewState state = stored();
    EXPECT_EQ(state.serverNo.has_value(), c.refusalStored);
    EXPECT_EQ(state.lastRequest, std::nullopt);
  }
}

TEST_F(StoreReviewFlowTest, AServerThatDoesNotAnswerInEightSecondsEndsTheAskingWithoutARefusal) {
  seedReady();
  fake->on("GET", kInfoUrl,
           http::FakeReply::json(200, Json{{"status", "success"}, {"data", {{"review_prompt_eligible", true}}}})
               .after(9s));
  connect();
  EXPECT_TRUE(logged("[STORE REVIEW] skipped: ")) << "the time-out is logged";
  EXPECT_EQ(dialog->requests, 0);
  EXPECT_EQ(stored().serverNo, std::nullopt);

  consent(Json{{"review_prompt_eligible", true}});
  connect();
  EXPECT_EQ(infoRequests().size(), 1u) << "this run asked already";
  EXPECT_EQ(dialog->requests, 0);
}

TEST_F(StoreReviewFlowTest, AStoreWithoutItsDialogOrWithAFailingOneIsReportedNotRetried) {
  seedReady();
  consent(Json{{"review_prompt_eligible", true}});
  installStoreRatingDialog(nullptr);
  connect();
  EXPECT_EQ(infoRequests().size(), 1u);
  EXPECT_EQ(stored().lastRequest, std::nullopt) << "nothing was requested";

  StoreReview::resetForTesting();
  installStoreRatingDialog(dialog);
  dialog->fails = true;
  connect();
  EXPECT_EQ(dialog->requests, 1);
  EXPECT_TRUE(logged("[STORE REVIEW] request failed: store said no"));
  EXPECT_TRUE(stored().lastRequest.has_value()) << "the cooldown starts with the attempt";
}

TEST_F(StoreReviewFlowTest, BigTrafficAsksAtOnceWithoutTheConnectRules) {
  StoreReviewState fresh;
  seed(fresh);
  consent(Json{{"review_prompt_eligible", true}});
  StoreReview::onSessionTraffic(25000000, [this] { return current; });
  executor.runUntilIdle();
  EXPECT_EQ(dialog->requests, 1) << "a 20 MiB session skips the connection counts";
  EXPECT_EQ(stored().maxSessionBytes, 25000000);
}

}  // namespace
}  // namespace korvel::app
