// A frame for one flow wakes that flow's waiters alone: many opens, reads or writes waiting
// at once cost one wake-up per answer, not one per waiter.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

using WakeTest = SessionFixture;

// Must stay even: the refusing loop takes the even indexes from 0 and the accepting loop counts
// down by two from kOpeners - 1, so with 50 they split into 0 to 48 and 49 to 1. An odd count
// would make both loops answer the same opens.
constexpr int kOpeners = 50;
constexpr int kFlows = 8;

// The counts accumulate over a flow's life, opening included, so tests take one snapshot before a
// frame and one after and compare the difference.
std::vector<std::uint64_t> wakeCounts(const std::vector<std::shared_ptr<Flow>>& flows) {
  std::vector<std::uint64_t> counts;
  for (const auto& flow : flows) counts.push_back(flow->wakeCount());
  return counts;
}

TEST_F(WakeTest, EachAnswerToAnOpenWakesItsOpenerAlone) {
  ASSERT_TRUE(establish());
  std::vector<runtime::testing::Outcome<runtime::Result<std::shared_ptr<Flow>>>> dials;
  for (int i = 0; i < kOpeners; ++i) {
    dials.push_back(runtime::testing::start(rt, session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80")));
  }
  idle();
  std::vector<std::uint64_t> ids;
  // The frames are kept in arrival order, and the test relies on that being the order the dials
  // were started: ids[i] is used as the flow of dials[i].
  for (const Frame& f : node.got()) {
    if (f.Type == Type::OpenTCP) ids.push_back(f.FlowID);
  }
  // Fatal on mismatch, because the loops below index ids up to kOpeners - 1.
  ASSERT_EQ(ids.size(), std::size_t{kOpeners}) << "every open is waiting for its answer at once";

  // Half are refused first, then the rest answered, newest first, one at a time.
  auto ready = [&] {
    // Counts finished dials over the whole set, so comparing it with the running total after each
    // answer catches both an opener left asleep and a second one finishing early.
    int n = 0;
    for (auto& dial : dials) n += dial.ready() ? 1 : 0;
    return n;
  };
  int answered = 0;
  for (int i = 0; i < kOpeners; i += 2) {
    node.send(codeFrame(Type::OpenErr, ids[static_cast<std::size_t>(i)], ConnectionRefused));
    idle();
    EXPECT_EQ(ready(), ++answered);
  }
  for (int i = kOpeners - 1; i > 0; i -= 2) {
    node.send(makeFrame(Type::OpenOK, ids[static_cast<std::size_t>(i)], kBoundEndpoint));
    idle();
    EXPECT_EQ(ready(), ++answered);
  }

  for (int i = 0; i < kOpeners; ++i) {
    SCOPED_TRACE("open " + std::to_string(i));
    ASSERT_TRUE(dials[static_cast<std::size_t>(i)].ready());
    auto result = *dials[static_cast<std::size_t>(i)].value();
    if (i % 2 == 0) {
      EXPECT_EQ(codeOfError(result.error()), ConnectionRefused);
      // A refused open yields no flow, so there is no wake count to look at.
      continue;
    }
    ASSERT_TRUE(result);
    // An absolute count rather than a difference: the flow's own OpenOK accounts for the single
    // wake, and the 49 other answers must add nothing.
    EXPECT_EQ((*result)->wakeCount(), 1u) << "woken by other flows' answers";
  }
}

TEST_F(WakeTest, AFrameForOneFlowWakesOnlyThatFlowsReader) {
  struct Case {
    const char* name;
    // The frame, given the flow it is for.
    std::function<Frame(std::uint64_t)> frame;
    // Whether that flow's reader is woken (a session frame wakes none).
    bool wakesItsReader;
  };
  const std::vector<Case> cases = {
      {"data", [](std::uint64_t id) { return dataFrame(Type::Data, id, 100); }, true},
      {"FIN", [](std::uint64_t id) { return makeFrame(Type::FIN, id); }, true},
      {"reset", [](std::uint64_t id) { return codeFrame(Type::Reset, id, ConnectionRefused); }, true},
      {"flow credit", [](std::uint64_t id) { return counterFrame(Type::FlowCredit, id, defaultStreamWindow); }, true},
      {"session credit", [](std::uint64_t) { return counterFrame(Type::ConnectionCredit, 0, kCappedWindow); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs new flows, since a FIN or reset changes the target for good. This also
    // replaces the pipe and drops the frames the node had collected.
    freshCarrier();
    ASSERT_TRUE(establish());
    std::vector<std::shared_ptr<Flow>> flows;
    std::vector<runtime::testing::Outcome<ReadText>> reads;
    for (int i = 0; i < kFlows; ++i) {
      flows.push_back(open());
      ASSERT_TRUE(flows.back());
    }
    for (const auto& flow : flows) reads.push_back(runtime::testing::start(rt, readText(flow, 4096)));
    // Lets every read reach its wait before the snapshot, so wakes from opening or starting are
    // not charged to the frame.
    idle();
    const std::vector<std::uint64_t> before = wakeCounts(flows);
    const std::size_t target = 3;
    node.send(c.frame(flows[target]->flowId()));
    idle();
    const std::vector<std::uint64_t> after = wakeCounts(flows);
    for (std::size_t i = 0; i < flows.size(); ++i) {
      SCOPED_TRACE("flow " + std::to_string(i));
      const bool woken = i == target && c.wakesItsReader;
      EXPECT_EQ(after[i] - before[i], woken ? 1u : 0u);
      // The target's own read is left unchecked because the outcome differs by case: flow credit
      // wakes it but brings no bytes.
      if (i != target) {
        EXPECT_FALSE(reads[i].ready());
      }
    }
  }
}

TEST_F(WakeTest, AFlowsCreditWakesOnlyThatFlowsWriter) {
  constexpr std::uint32_t kWindow = 65536;
  ASSERT_TRUE(establish({}, [](Limits& l) { l.StreamWindow = kWindow; }));
  std::vector<std::shared_ptr<Flow>> flows;
  std::vector<runtime::testing::Outcome<runtime::IoResult>> writes;
  for (int i = 0; i < kFlows; ++i) {
    flows.push_back(open());
    ASSERT_TRUE(flows.back());
  }
  // More than a window each: every writer waits for its flow's credit.
  const std::size_t size = kWindow + 4000;
  for (const auto& flow : flows) writes.push_back(runtime::testing::start(rt, writeSize(flow, size)));
  idle();
  for (auto& write : writes) ASSERT_FALSE(write.ready());
  const std::vector<std::uint64_t> before = wakeCounts(flows);

  // A session grant moves nothing a flow-bound writer waits for.
  node.send(counterFrame(Type::ConnectionCredit, 0, kCappedWindow));
  idle();
  EXPECT_EQ(wakeCounts(flows), before) << "the session's grant woke writers short of their flow's credit";

  const std::size_t target = 5;
  // The value is a running total, not an increment: 131072 replaces the limit of 65536 and covers
  // the whole 69536-byte write, so one grant is enough to finish it.
  node.send(counterFrame(Type::FlowCredit, flows[target]->flowId(), 2 * kWindow));
  idle();
  const std::vector<std::uint64_t> after = wakeCounts(flows);
  for (std::size_t i = 0; i < flows.size(); ++i) {
    SCOPED_TRACE("flow " + std::to_string(i));
    EXPECT_EQ(after[i] - before[i], i == target ? 1u : 0u);
    // Checked besides the wake count, so the other writers must be still blocked as well as
    // unwoken.
    EXPECT_EQ(writes[i].ready(), i == target);
  }
  ASSERT_TRUE(writes[target].value());
  EXPECT_EQ(writes[target].value()->bytes, size);
  EXPECT_FALSE(writes[target].value()->error);
}

}  // namespace
}  // namespace korvel::core::draxo
