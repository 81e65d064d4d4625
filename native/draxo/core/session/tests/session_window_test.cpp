// Receive windows sized to the path: a node at a 100 ms round trip sends each flow as much
// as the credit granted a round trip ago allows, at most the link's rate, and answers pings
// a round trip later; the flows' readers take everything at once. A window that stayed at
// its start would hold a flow to 4 MiB per round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "native/draxo/core/session/receive_budget.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

constexpr time::Duration kRoundTrip = 100ms;
constexpr time::Duration kTick = 1ms;
constexpr std::uint64_t kPayload = 16368;  // 16384 of charge with the header
constexpr std::uint64_t kCharge = kPayload + HeaderSize;
constexpr std::uint64_t kStreamStart = defaultStreamWindow;

// The node's side of the path, ticked by the test.
class PathNode {
 public:
  PathNode(ScriptedNode& node, std::uint64_t linkBytesPerSecond) : _node(node), _perTick(linkBytesPerSecond / 1000) {}

  void addFlow(std::uint64_t id) { _flows[id] = FlowState{}; }
  void stopFlow(std::uint64_t id) { _flows.erase(id); }

  // One tick at `now`: takes the client's grants and pings, then sends what both the credit
  // the client granted a round trip ago and the link allow, round robin over the flows.
  void tick(time::MonoTime now) {
    for (Frame& f : _node.got()) {
      if (f.Type == Type::ConnectionCredit) {
        _session.grants.emplace_back(now, counterFromPayload(f.Payload.view()));
        _session.latest = counterFromPayload(f.Payload.view());
      } else if (f.Type == Type::FlowCredit) {
        auto found = _flows.find(f.FlowID);
        if (found == _flows.end()) continue;
        found->second.grants.emplace_back(now, counterFromPayload(f.Payload.view()));
        found->second.latest = counterFromPayload(f.Payload.view());
      } else if (f.Type == Type::Ping) {
        _pongs.emplace_back(now + kRoundTrip, makeFrame(Type::Pong, 0, f.Payload.view()));
      }
    }
    _node.got().clear();
    while (!_pongs.empty() && _pongs.front().first <= now) {
      _node.send(std::move(_pongs.front().second));
      _pongs.pop_front();
    }
    const std::uint64_t sessionLimit = _session.usable(now);
    std::uint64_t room = _perTick;
    bool sentAny = true;
    while (room >= kCharge && sentAny) {
      sentAny = false;
      for (auto& [id, flow] : _flows) {
        if (room < kCharge) break;
        if (_sent + kCharge > sessionLimit || flow.sent + kCharge > flow.usable(now)) continue;
        _node.send(dataFrame(Type::Data, id, kPayload));
        _sent += kCharge;
        flow.sent += kCharge;
        room -= kCharge;
        sentAny = true;
      }
    }
  }

  std::uint64_t sent() const { return _sent; }
  // What the client's newest grants let the node send beyond what it sent: the session's,
  // and the sum over the flows'.
  std::uint64_t sessionOutstanding() const { return _session.latest - _sent; }
  std::uint64_t flowsOutstanding() const {
    std::uint64_t sum = 0;
    for (const auto& [id, flow] : _flows) sum += flow.latest - flow.sent;
    return sum;
  }
  std::uint64_t largestFlowWindow() const {
    std::uint64_t largest = 0;
    for (const auto& [id, flow] : _flows) largest = std::max(largest, flow.latest - flow.sent);
    return largest;
  }

 private:
  struct Grants {
    explicit Grants(std::uint64_t start) : latest(start), base(start) {}
    std::deque<std::pair<time::MonoTime, std::uint64_t>> grants;
    std::uint64_t latest;
    std::uint64_t base;
    // The newest grant that has had a round trip to bring its data: half a round trip to
    // reach the node, half for the data to come back.
    std::uint64_t usable(time::MonoTime now) {
      while (!grants.empty() && grants.front().first + kRoundTrip <= now) {
        base = std::max(base, grants.front().second);
        grants.pop_front();
      }
      return base;
    }
  };
  struct FlowState : Grants {
    FlowState() : Grants(kStreamStart) {}
    std::uint64_t sent = 0;
  };

  ScriptedNode& _node;
  const std::uint64_t _perTick;
  Grants _session{65536};  // the start of a session that selected "initial-credit-64k"
  std::map<std::uint64_t, FlowState> _flows;
  std::deque<std::pair<time::MonoTime, Frame>> _pongs;
  std::uint64_t _sent = 0;
};

// Takes everything a flow receives, at once, until stopped.
asio::awaitable<void> readAll(std::shared_ptr<Flow> flow, std::shared_ptr<bool> stop, std::shared_ptr<std::uint64_t> got) {
  while (!*stop) {
    auto chunk = co_await flow->ReadChunk();
    if (!chunk) co_return;
    *got += chunk->size();
  }
}

class WindowTest : public SessionFixture {
 protected:
  // A session that selected the default windows (64 MiB for the session, 4 MiB to 32 MiB
  // for a flow) over a budget of `budgetBytes`.
  void establishWithBudget(std::uint64_t budgetBytes) {
    budget = std::make_shared<ReceiveBudget>(budgetBytes);
    Options options;
    options.Budget = budget;
    ASSERT_TRUE(establish(options, [](Limits& l) {
      l.ConnectionWindow = defaultConnectionWindow;
      l.MaxStreamWindow = defaultMaxStreamWindow;
      l.Features.emplace_back(kFeatureInitialCredit64K);
    }));
  }

  struct Reader {
    std::shared_ptr<Flow> flow;
    std::shared_ptr<bool> stop = std::make_shared<bool>(false);
    std::shared_ptr<std::uint64_t> got = std::make_shared<std::uint64_t>(0);
  };
  Reader openReading(PathNode& path) {
    Reader r;
    r.flow = open();
    if (!r.flow) return r;
    path.addFlow(r.flow->flowId());
    rt.spawn(readAll(r.flow, r.stop, r.got));
    return r;
  }

  // Runs the path for `span`; `check` runs after every tick.
  void runFor(PathNode& path, time::Duration span, const std::function<void()>& check = {}) {
    for (time::Duration t{}; t < span; t += kTick) {
      path.tick(rt.now());
      clock.advance(kTick);
      if (check) check();
    }
  }

  std::shared_ptr<ReceiveBudget> budget;
};

TEST_F(WindowTest, AFlowWithASustainedFastReaderGrowsItsWindowToThePathsRate) {
  establishWithBudget(kTunnelReceiveBudget);
  // 100 MB/s at 100 ms: 10 MB in flight, over twice the window a flow starts with.
  constexpr std::uint64_t kLink = 100'000'000;
  PathNode path(node, kLink);
  Reader reader = openReading(path);
  ASSERT_TRUE(reader.flow);

  runFor(path, 3s);
  const std::uint64_t before = *reader.got;
  runFor(path, 1s);
  const double rate = static_cast<double>(*reader.got - before);
  EXPECT_GE(rate, 0.9 * kLink) << "bytes in the last second";
  EXPECT_GT(path.largestFlowWindow(), kStreamStart) << "the flow's window did not grow";
  EXPECT_LE(path.largestFlowWindow(), std::uint64_t{defaultMaxStreamWindow});
  EXPECT_GT(budget->used(), 0u);
  EXPECT_LE(path.sessionOutstanding(), kSessionBaseWindow + budget->used());

  // The reader stops: the flow gives its growth back.
  *reader.stop = true;
  runFor(path, 2s);
  EXPECT_EQ(budget->used(), 0u);
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(WindowTest, ManyFastFlowsStayWithinTheBudget) {
  constexpr std::uint64_t kBudget = 12ull << 20;
  establishWithBudget(kBudget);
  PathNode path(node, 250'000'000);
  std::vector<Reader> readers;
  for (int i = 0; i < 8; ++i) {
    readers.push_back(openReading(path));
    ASSERT_TRUE(readers.back().flow);
  }
  std::uint64_t sessionPeak = 0;
  runFor(path, 2s, [&] {
    sessionPeak = std::max(sessionPeak, path.sessionOutstanding());
    ASSERT_LE(budget->used(), kBudget);
  });
  EXPECT_EQ(budget->used(), kBudget) << "the fast flows did not grow into the budget";
  // What the node may send the tunnel stays within the session's own window and the
  // budget, however many flows grow.
  EXPECT_LE(sessionPeak, kSessionBaseWindow + kBudget);
  // The session's own window alone carries 8 MiB per round trip.
  const std::uint64_t baseOnly = 2 * 10 * kSessionBaseWindow;
  EXPECT_GT(path.sent(), baseOnly * 3 / 2) << "the flows were held to the session's own window";

  // Readers that stop give the growth back.
  for (Reader& r : readers) *r.stop = true;
  runFor(path, 2s);
  EXPECT_EQ(budget->used(), 0u);
  for (Reader& r : readers) r.flow->close();
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
}

}  // namespace
}  // namespace korvel::core::draxo
