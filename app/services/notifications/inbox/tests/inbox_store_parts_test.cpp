// The three parts the inbox stores share: the refresh runner (callers join the pass in
// flight, forced calls ask for exactly one more run), the mutation queue (one key in call
// order, keys independent, a failed job stops nothing) and the account cache (slots of
// another owner read as nothing, nothing is written while signed out, writes land in call
// order and a read waits for them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/inbox/store/inbox_account_cache.h"
#include "app/services/notifications/inbox/store/inbox_mutation_queue.h"
#include "app/services/notifications/inbox/store/inbox_refresh.h"
#include "app/services/notifications/inbox/tests/inbox_world.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::async::Task;

Task<void> slowAction(int* runs, time::Duration length) {
  ++*runs;
  co_await toolkit::async::delay(length);
}

Task<void> failingAction() {
  co_await toolkit::async::delay(1s);
  throw toolkit::async::AppException("RefreshFailed", "no feed");
}

Task<bool> slowJob(std::vector<std::string>* log, std::string name, time::Duration length, bool fail) {
  log->push_back(name + " start");
  co_await toolkit::async::delay(length);
  log->push_back(name + " end");
  if (fail) throw toolkit::async::AppException("JobFailed", name);
  co_return true;
}

class InboxStorePartsTest : public testing::InboxWorld {};

TEST_F(InboxStorePartsTest, CallersJoinThePassInFlightAndForcedCallsAskForOneMoreRun) {
  struct Case {
    const char* name;
    std::vector<bool> joiningForces;
    int expectedRuns;
  };
  const Case cases[] = {
      {"alone", {}, 1},
      {"joined_unforced", {false, false}, 1},
      {"forced_once", {true}, 2},
      {"forced_three_times", {true, false, true, true}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto runner = std::make_shared<InboxRefresh>();
    int runs = 0;
    const InboxRefresh::Action action = [&runs] { return slowAction(&runs, 1s).future(); };
    Future<void> first = runner->run(action, false);
    std::vector<Future<void>> joined;
    for (bool force : c.joiningForces) joined.push_back(runner->run(action, force));
    for (const Future<void>& j : joined) EXPECT_TRUE(j == first) << "the same completion";
    settle(first);
    EXPECT_EQ(runs, c.expectedRuns);
    EXPECT_FALSE(runner->running());
  }
  // An error completes the pass with it and leaves the runner idle.
  auto runner = std::make_shared<InboxRefresh>();
  Future<void> failed = runner->run([] { return failingAction().future(); }, false);
  settle(failed);
  EXPECT_TRUE(failed.hasError());
  EXPECT_FALSE(runner->running());
}

TEST_F(InboxStorePartsTest, JobsOfOneKeyRunInCallOrderAndKeysAreIndependent) {
  InboxMutationQueue queue;
  std::vector<std::string> log;
  Future<bool> a1 = queue.run("a", [&log] { return slowJob(&log, "a1", 3s, true).future(); });
  Future<bool> a2 = queue.run("a", [&log] { return slowJob(&log, "a2", 1s, false).future(); });
  Future<bool> b1 = queue.run("b", [&log] { return slowJob(&log, "b1", 1s, false).future(); });
  EXPECT_EQ(queue.keys(), 2u);
  settle(a2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1 start", "b1 start", "b1 end", "a1 end", "a2 start", "a2 end"}));
  EXPECT_TRUE(a1.hasError()) << "the caller gets the job's own error";
  EXPECT_TRUE(a2.value());
  EXPECT_TRUE(b1.value());
  executor.runUntilIdle();
  EXPECT_EQ(queue.keys(), 0u) << "keys are forgotten when their last job finished";
}

TEST_F(InboxStorePartsTest, TheCacheKeepsSlotsPerOwnerAndWritesInCallOrder) {
  InboxAccountCache cache;
  signIn("1001");
  const InboxCacheOwner first = InboxCacheOwner::capture();
  Future<void> w1 = cache.write("slot_v1", json::Json::array({1}), first, 4);
  Future<void> w2 = cache.write("slot_v1", json::Json::array({2}), first);
  const std::optional<InboxCacheSlot> read = await(cache.read("slot_v1", first));
  EXPECT_TRUE(w1.isReady() && w2.isReady()) << "the read waited for the writes";
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->items, json::Json::array({2})) << "the later write won";
  EXPECT_EQ(read->unread, std::nullopt);

  struct Case {
    const char* name;
    std::string text;
    bool restores;
    std::optional<int> unread;
  };
  const Case cases[] = {
      {"own", R"({"owner":"1001","items":[],"unread":3})", true, 3},
      {"negative_count", R"({"owner":"1001","items":[],"unread":-1})", true, std::nullopt},
      {"text_count", R"({"owner":"1001","items":[],"unread":"3"})", true, std::nullopt},
      {"another_owner", R"({"owner":"1002","items":[],"unread":3})", false, std::nullopt},
      {"no_list", R"({"owner":"1001","items":{},"unread":3})", false, std::nullopt},
      {"damaged", R"({"owner":"1001","items":[)", false, std::nullopt},
      {"empty", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(await(prefs()->setString("slot_v1", c.text)));
    const std::optional<InboxCacheSlot> slot = await(cache.read("slot_v1", InboxCacheOwner::capture()));
    EXPECT_EQ(slot.has_value(), c.restores);
    if (slot) {
      EXPECT_EQ(slot->unread, c.unread);
    }
  }

  // A capture of the first account writes nothing once another one signed in; signed out
  // nothing is ever written.
  signIn("1002");
  await(cache.write("other_v1", json::Json::array(), first));
  signOut();
  await(cache.write("other_v1", json::Json::array(), InboxCacheOwner::capture()));
  EXPECT_FALSE(prefs()->containsKey("other_v1"));
}

}  // namespace
}  // namespace korvel::app
