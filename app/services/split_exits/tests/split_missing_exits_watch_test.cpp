// The missing-exit watch on virtual time, its split read from a scripted backend: when a
// check asks (a new key, a stale last check, force) and when it does not (fresh, busy), what
// it finds missing, what an account change and an account without a split do, failures that
// leave it as it was, dismissing a set, and the configuration it adopts.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::http::FakeReply;
using toolkit::http::FakeRequest;

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

class SplitMissingExitsWatchTest : public testing::AppLoopTest {
 protected:
  // The set-up runs from the outside in: API state and fake transport, then the account, then the
  // watch. The listener comes last, so changes starts at zero for the test's own steps.
  SplitMissingExitsWatchTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    // Puts the API on the fixture's clock, so that advancing the executor ages what it measures.
    MyAPI::hooks().clock = &clock;
    testing::signInForTest("1001");
    watch.reset();
    listener = watch.addScopedListener([this] { ++changes; });
    // Requests for the split are counted even when they fail, so asked shows attempts, not
    // successes. An empty reply stands for a failing server (503), and other addresses get 404.
    // The delay is read when the request arrives, so a test must set it before checking.
    fake->setHandler([this](const FakeRequest& r) {
      if (r.url.ends_with("/split-tunneling") && r.method == "GET") {
        ++asked;
        return reply.has_value() ? FakeReply(*reply).after(delay) : FakeReply::json(503, json::Json::object());
      }
      return FakeReply::json(404, json::Json::object());
    });
  }
  ~SplitMissingExitsWatchTest() override {
    // Outstanding requests finish first, while the members used by the handler and the listener
    // are alive. Then the process-wide watch and API are put back for the next test.
    executor.runUntilIdle();
    listener.reset();
    watch.reset();
    ApiEndpoint::setContext({});
    MyAPI::reset();
  }

  // Wraps the data in the success envelope of the API; the text must be valid JSON.
  void answerSplit(const std::string& data) {
    reply = FakeReply::json(200, json::Json{{"status", "success"}, {"data", json::parse(data).value()}});
  }
  void check(bool force = false) { await(watch.check(services, force)); }

  SplitMissingExitsWatch& watch = SplitMissingExitsWatch::instance();
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  toolkit::async::Executor::Scope scope{executor};
  std::optional<FakeReply> reply;
  time::Duration delay{};
  int asked = 0;
  int changes = 0;
  toolkit::async::ListenerHandle listener;
  // "10" is the account's own split service, "11" a plain one, "12" a company seat and "13" a
  // shared one, so the tests can name destinations of each sort.
  ActiveServiceList services{service(R"({"id":"10","split_tunneling":true})"), service(R"({"id":"11"})"),
                             service(R"({"id":"12","access":"corporate"})"), service(R"({"id":"13","access":"guest"})")};
};

TEST_F(SplitMissingExitsWatchTest, FindsTheExitsTheAccountCannotReachAndAdoptsTheConfiguration) {
  // Of the four destinations "11" is listed and "13" is a shared seat, so both can be reached.
  // "12" and "9" remain, in text order.
  answerSplit(R"({"entry_service_id":"10","others":"11","rules":[
      {"preset_id":"a","destination":"12"},{"preset_id":"b","destination":"13"},{"preset_id":"c","destination":"9"}]})");
  check();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(watch.entry(), "10");
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"12", "9"})) << "a company seat and an unknown id";
  ASSERT_TRUE(watch.adoptedConfig());
  EXPECT_EQ(watch.adoptedConfig()->others, "11");
  EXPECT_EQ(changes, 2) << "the adopted configuration and the missing set";
}

TEST_F(SplitMissingExitsWatchTest, AsksAgainOnlyForANewKeyAStaleCheckOrForce) {
  answerSplit(R"({"entry_service_id":"10","others":"direct"})");
  check();
  check();
  EXPECT_EQ(asked, 1) << "same key within 600 s";
  check(/*force=*/true);
  EXPECT_EQ(asked, 2);
  // The age runs from the forced check, not from the first one. 599 s later it is still fresh; 2 s
  // more make 601 s, past the limit.
  executor.advance(599s);
  check();
  EXPECT_EQ(asked, 2);
  executor.advance(2s);
  check();
  EXPECT_EQ(asked, 3) << "the last check is 600 s old";
  // No time passes between here and the end, so age cannot be the cause of the next two requests.
  // A longer service list and another account each make a new key on their own.
  services.push_back(service(R"({"id":"14"})"));
  check();
  EXPECT_EQ(asked, 4) << "another service list";
  testing::signInForTest("1002");
  check();
  EXPECT_EQ(asked, 5) << "another account revision";
}

TEST_F(SplitMissingExitsWatchTest, ACheckAskedWhileOneRunsIsDropped) {
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  delay = 2s;
  // The answer takes 2 s, so after 1 s this check is still waiting and the watch is busy.
  toolkit::async::Future<void> first = watch.check(services, true);
  executor.advance(1s);
  EXPECT_TRUE(watch.busy());
  // Even force does not get past a running check. The dropped call finishes at once and sends no
  // request, so asked stays at 1.
  toolkit::async::Future<void> second = watch.check(services, true);
  EXPECT_TRUE(second.isReady()) << "dropped, not queued";
  await(first);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(watch.busy());
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"9"}));
}

TEST_F(SplitMissingExitsWatchTest, AFailedOrUnreadableAnswerLeavesTheStateAndTriesAgainNextTime) {
  // With no reply set the handler answers 503.
  reply.reset();
  check();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(watch.busy());
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  check();
  EXPECT_EQ(asked, 2) << "a failed check left no key behind: the next load asks again";
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"9"}));
  const int seen = changes;
  // Two kinds of failure: a server error, and a successful answer whose data is a text instead of
  // an object. Both checks are forced, as the key is fresh and would otherwise stop them before
  // the request.
  for (std::optional<FakeReply> bad : {std::optional<FakeReply>(), std::optional<FakeReply>(FakeReply::json(
                                                                        200, json::Json{{"status", "success"},
                                                                                        {"data", "not an object"}}))}) {
    reply = bad;
    check(true);
    EXPECT_FALSE(watch.busy());
    EXPECT_EQ(watch.missing(), (std::vector<std::string>{"9"}));
    EXPECT_EQ(changes, seen);
  }
  EXPECT_EQ(asked, 4);
  // The failures did not wipe the key of the earlier success, so this unforced check is still
  // fresh and the new answer is not fetched.
  answerSplit(R"({"entry_service_id":"10","others":"direct"})");
  check();
  EXPECT_EQ(asked, 4) << "the key of the last good check still holds";
}

TEST_F(SplitMissingExitsWatchTest, AnAccountWithoutASplitServiceHasNothingMissingAndNoConfiguration) {
  // Something must be missing first, or the clearing below could not be seen.
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  check();
  ASSERT_FALSE(watch.missing().empty());
  // The guest's split does not count: the split service is the account's own.
  services = {service(R"({"id":"10"})"), service(R"({"id":"13","access":"guest","split_tunneling":true})")};
  // The changed list makes a new key, but no service of the account's own has a split. The watch
  // clears its state without a request.
  check();
  EXPECT_EQ(asked, 1) << "nothing to ask";
  EXPECT_TRUE(watch.missing().empty());
  EXPECT_EQ(watch.entry(), "");
  EXPECT_FALSE(watch.adoptedConfig());
}

TEST_F(SplitMissingExitsWatchTest, AnAnswerForAnAccountThatMovedOnIsDropped) {
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  delay = 2s;
  toolkit::async::Future<void> running = watch.check(services);
  executor.advance(1s);
  // The account changes at 1 s and the answer arrives at 2 s. It belongs to "1001", so it must not
  // become the state of "1002"; the check still has to end its busy state.
  testing::signInForTest("1002");
  await(running);
  EXPECT_TRUE(watch.missing().empty());
  EXPECT_FALSE(watch.busy());
}

TEST_F(SplitMissingExitsWatchTest, ADismissedSetStaysHiddenUntilAnotherSetIsMissing) {
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  check();
  const int seen = changes;
  // Hides the missing ids but keeps the entry, and notifies once. A second call has nothing left
  // to hide.
  watch.dismiss();
  EXPECT_TRUE(watch.missing().empty());
  EXPECT_EQ(watch.entry(), "10");
  EXPECT_EQ(changes, seen + 1);
  watch.dismiss();
  EXPECT_EQ(changes, seen + 1) << "dismissed already";
  // Forced, as the last check is fresh. The answer gives {"9"} again, equal to the dismissed set,
  // so it stays hidden.
  check(true);
  EXPECT_TRUE(watch.missing().empty()) << "the same set again";
  // The set is now {"8", "9"}. Dismissal holds for a whole set and not for single ids, so "9" is
  // shown again together with "8".
  answerSplit(R"({"entry_service_id":"10","others":"9","rules":[{"preset_id":"a","destination":"8"}]})");
  check(true);
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"8", "9"})) << "a second exit went missing too";
}

TEST_F(SplitMissingExitsWatchTest, AdoptingNotifiesOnlyWhenTheEntryOthersOrRulesChange) {
  LocationSplitConfig config =
      LocationSplitConfig::fromJson(json::parse(R"({"entry_service_id":"10","others":"11","revision":3})").value());
  watch.adoptConfig(config);
  EXPECT_EQ(changes, 1);
  // A changed revision alone does not count as a change, so the listener is not called for it.
  config.revision = 4;
  watch.adoptConfig(config);
  EXPECT_EQ(changes, 1) << "the revision is not part of it";
  config.rules.push_back({.destination = "direct", .presetId = "a"});
  watch.adoptConfig(config);
  EXPECT_EQ(changes, 2);
  // Going from a configuration to none is a change too and notifies.
  watch.adoptConfig(std::nullopt);
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(watch.adoptedConfig());
}

TEST_F(SplitMissingExitsWatchTest, SwitchedOffItDoesNothing) {
  answerSplit(R"({"entry_service_id":"10","others":"9"})");
  // The switch is static and shared by the whole process, so it is turned back on right after the
  // check, before the expectations. Force does not override it: no request is sent.
  SplitMissingExitsWatch::enabled = false;
  check(true);
  SplitMissingExitsWatch::enabled = true;
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(watch.missing().empty());
}

}  // namespace
}  // namespace korvel::app
