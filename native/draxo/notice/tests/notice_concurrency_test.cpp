#include "native/draxo/notice/block_notice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/reader.h"
#include "native/draxo/notice/notice_reply.h"
#include "native/draxo/notice/notice_request.h"
#include "native/draxo/notice/tests/notice_fixtures.h"

namespace korvel::core::notice {
namespace {

using namespace testing;

const std::string kUnsupported(kUnsupportedNoticeReply);

class NoticeConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    running.run(kId);
    notice = state.prepare(kId, op, configText());
    state.publish(notice);
    ASSERT_NE(state.bind(notice, envelopeFor(kPayloadText)), nullptr);
  }

  BlockNoticeState state;
  RunningOperations running;
  std::shared_ptr<LiveHistory> op = std::make_shared<LiveHistory>();
  std::shared_ptr<OwnedBlockNotice> notice;
};

// Requests racing a retire see the notice whole or not at all, and never again once they
// have seen it retired.
TEST_F(NoticeConcurrency, RequestsDuringRetireSeeTheNoticeOrNothing) {
  const std::string snapshot = state.request(kId, requestText(kSnapshotMethod), running.use());
  ASSERT_NE(snapshot, kUnsupported);

  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::atomic<bool> retired{false};
  std::vector<std::future<std::string>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [&, t] {
      while (!go.load()) std::this_thread::yield();
      bool seenUnsupported = false;
      for (int i = 0; i < 400; ++i) {
        const bool afterRetire = retired.load();
        const std::string method(t % 2 == 0 ? kSnapshotMethod : kConfigureMethod);
        json::Json request = requestJson(method);
        if (method == kConfigureMethod) request["configuration"] = configJson();
        const std::string reply = state.request(kId, compact(request), running.use());
        const bool whole = reply == snapshot || reply == kAcceptedNoticeReply;
        if (reply != kUnsupported && !whole) return "torn reply: " + reply;
        if (reply == kUnsupported) seenUnsupported = true;
        if (whole && (seenUnsupported || afterRetire)) return "notice seen after its retirement: " + reply;
      }
      return std::string();
    }));
  }
  go = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  state.retire(kId);
  retired = true;
  for (auto& worker : workers) EXPECT_EQ(worker.get(), "");
  EXPECT_EQ(state.request(kId, requestText(kSnapshotMethod), running.use()), kUnsupported);
}

// The notice lock is held across the history snapshot: a retire waits for a request whose
// snapshot is being taken, and that request still answers the whole snapshot.
TEST_F(NoticeConcurrency, RetireWaitsForASnapshotInFlight) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  op->onSnapshot = [&] {
    if (first.exchange(false)) {
      entered.set_value();
      released.wait();
    }
  };
  auto request = std::async(std::launch::async,
                            [&] { return state.request(kId, requestText(kSnapshotMethod), running.use()); });
  entered.get_future().wait();

  std::atomic<bool> retireDone{false};
  auto retire = std::async(std::launch::async, [&] {
    state.retireState(notice);
    retireDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(retireDone.load());
  release.set_value();

  const std::string reply = request.get();
  retire.get();
  EXPECT_NE(reply, kUnsupported);
  EXPECT_NE(reply.find("\"supported\":true"), std::string::npos);
  EXPECT_EQ(state.request(kId, requestText(kSnapshotMethod), running.use()), kUnsupported);
}

// Restarts on the supervision task alongside requests: every reply is a snapshot of one
// generation or another, generations only rise, and the last restart's generation shows.
TEST_F(NoticeConcurrency, RestartsAlongsideRequestsRaiseTheGenerationStepByStep) {
  auto binder = state.bind(notice, envelopeFor(kPayloadText));
  ASSERT_NE(binder, nullptr);
  constexpr int kRestarts = 50;
  std::atomic<bool> done{false};
  auto reader = std::async(std::launch::async, [&] {
    std::int64_t last = 0;
    while (!done.load()) {
      auto reply = json::parseStrict(state.request(kId, requestText(kSnapshotMethod), running.use()));
      if (!reply || !reply->contains("native_generation")) return std::string("unsupported during restarts");
      const auto generation = (*reply)["native_generation"].get<std::int64_t>();
      if (generation < last) return std::string("generation went back");
      last = generation;
    }
    return std::string();
  });
  std::vector<std::shared_ptr<LiveHistory>> ops;  // kept alive: a tunnel's history lives on
  for (int i = 0; i < kRestarts; ++i) {
    auto restarted = std::make_shared<LiveHistory>();
    ops.push_back(restarted);
    binder->PrepareRestart(restarted, envelopeFor(kPayloadText));
    binder->RestartStarted(restarted);
  }
  done = true;
  EXPECT_EQ(reader.get(), "");
  auto reply = json::parseStrict(state.request(kId, requestText(kSnapshotMethod), running.use()));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["native_generation"], 1 + kRestarts);
}

}  // namespace
}  // namespace korvel::core::notice
