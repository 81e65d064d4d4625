#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "lib/json/writer.h"
#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class SessionStatsTest : public SessionFixture {
 protected:
  void addAssoc(std::uint32_t id) {
    draxo::Endpoint ep;
    ep.Host = "198.51.100.7";
    ep.Port = 53;
    auto a = newAssoc(session, id, ep);
    {
      std::lock_guard lock(a->mu);
      a->opening = false;
    }
    std::unique_lock lock(session->amu);
    session->assocs[id] = a;
  }
  // A stream with the given counters of received duplicates, spurious retransmissions
  // and lost chunks.
  void addCountedStream(std::uint32_t id, std::uint64_t dups, std::uint64_t spurious, std::uint64_t lost) {
    auto st = addStream(id);
    locked([&] {
      st->stats.dups = dups;
      st->stats.spurious = spurious;
      st->stats.lost = lost;
    });
  }
  // Sets a carrier's round trip and delivery rate as its estimates would have them.
  void setPath(std::size_t i, time::Duration srtt, double rateBps) {
    auto c = car(i);
    locked([&] {
      c->srtt = srtt;
      c->minrtt = srtt;
      c->rttvar = srtt / 4;
      c->rateBps = rateBps;
    });
  }
  // Brings the bytes moved to exactly `total` (in and out together) and sets the
  // duplicate bytes, so the hedged share is known.
  void setMoved(std::uint64_t total, std::uint64_t dupBytes) {
    auto& s = session->stats;
    const std::uint64_t moved = sessionStats::get(s.bytesOut) + sessionStats::get(s.bytesIn);
    ASSERT_LE(moved, total);
    sessionStats::add(s.bytesOut, total - moved);
    sessionStats::add(s.dupBytes, dupBytes);
  }
  // The node answers every probe it has received on carrier i.
  void answerProbes(std::size_t i) {
    for (auto& f : peer(i).takeAll(frameType::fProbe)) peer(i).send(frameType::fProbeAck, f.body);
  }
  static std::string text(const Stats& st) {
    auto out = json::writeCompact(toJson(st), json::Utf8Policy::RefuseInvalid);
    EXPECT_TRUE(out.ok());
    return out.ok() ? *out : std::string();
  }
};

// The documented summary example, produced by a running session: two regular carriers
// with their estimates, a held standby carrier, seven streams, one association.
TEST_F(SessionStatsTest, SnapshotOfARunningSession) {
  start(2);
  addCarrier(true);
  idle();
  setPath(0, 42ms, 1562500);  // 12500 kbit/s
  setPath(1, 55ms, 100000);   // 800 kbit/s
  setPath(2, 30ms, 50000);
  for (std::uint32_t id : {1u, 3u, 5u, 7u, 9u, 11u, 13u}) addCountedStream(id, id == 1 ? 2 : 0, id == 3 ? 1 : 0, 0);
  addCountedStream(15, 1, 1, 4);
  locked([&] { session->streams.erase(15); });  // a removed stream no longer counts
  locked([&] { session->ctrl->stats.dups = 1; });  // the control stream's counters do
  addAssoc(2);
  auto& c = session->stats;
  sessionStats::add(c.retransmits, 3);
  sessionStats::add(c.hedgedChunks, 9);
  sessionStats::add(c.dupDatagrams, 3);
  sessionStats::add(c.opens, 8);
  sessionStats::add(c.openErrors, 1);
  sessionStats::add(c.evicted, 2);
  sessionStats::add(c.evictedBy[evictUDPIdle], 2);
  sessionStats::add(c.retired, 1);
  sessionStats::add(c.dgramNoCarrier, 5);  // counted, never reported
  sessionStats::add(c.overWindow, 5);
  session->sendHeld.store(4096);
  session->recvHeld.store(1024);
  setMoved(250000, 1000);  // 0.4 %

  // Each carrier has sent its first probe (28 bytes) on joining.
  const Stats st = session->Stats();
  EXPECT_EQ(st.Summary(2),
            "DRAXO/2 2/2 c1=healthy/42ms/12.5M c2=healthy/55ms/800k sb=held flows=7/1 rtx=3 resumes=0 dup=0.4%/12");
  EXPECT_EQ(text(st),
            R"({"protocol":"DRAXO/2","session":"0badcafe","carriers":[)"
            R"({"id":1,"name":"c1","state":"healthy","srtt_ms":42,"min_rtt_ms":42,"rttvar_ms":10,"cwnd":65536,)"
            R"("inflight":0,"queued":0,"rate_kbps":12500,"sent":28,"received":0,"timeouts":0,"stalls":0,)"
            R"("stalled_ms":0,"stalled_for_ms":0,"expired_dgrams":0,"writer_drops":0,"age_s":0},)"
            R"({"id":2,"name":"c2","state":"healthy","srtt_ms":55,"min_rtt_ms":55,"rttvar_ms":13,"cwnd":65536,)"
            R"("inflight":0,"queued":0,"rate_kbps":800,"sent":28,"received":0,"timeouts":0,"stalls":0,)"
            R"("stalled_ms":0,"stalled_for_ms":0,"expired_dgrams":0,"writer_drops":0,"age_s":0},)"
            R"({"id":3,"name":"c3","state":"healthy","srtt_ms":30,"min_rtt_ms":30,"rttvar_ms":7,"cwnd":65536,)"
            R"("inflight":0,"queued":0,"rate_kbps":400,"sent":28,"received":0,"timeouts":0,"stalls":0,)"
            R"("stalled_ms":0,"stalled_for_ms":0,"expired_dgrams":0,"writer_drops":0,"age_s":0,"role":"standby"}],)"
            R"("streams":7,"assocs":1,"send_held":4096,"recv_held":1024,"budget":8388608,"retransmits":3,)"
            R"("spurious":1,"dup_chunks":3,"resumes":0,"dup_datagrams":3,"dup_dropped":0,"dup_skipped":0,)"
            R"("hedged_chunks":9,"hedged_pct":0.4,"carrier_joins":3,"carrier_losses":0,"opens":8,"open_errors":1,)"
            R"("max_flows":8192,"evicted":2,"evicted_udp_idle":2,"retired":1,"limit_refused":0})");
}

TEST_F(SessionStatsTest, StreamsLeaveOutTheControlStream) {
  start(1);
  EXPECT_EQ(session->Stats().Streams, 0);  // only the control stream is open
  addCountedStream(1, 0, 0, 3);
  EXPECT_EQ(session->Stats().Streams, 1);
  EXPECT_EQ(session->Stats().LostChunks, 3u);

  session->fail(runtime::closedError());
  idle();
  const Stats ended = session->Stats();
  EXPECT_EQ(ended.Streams, 0);
  EXPECT_NE(ended.Summary(1).find(" flows=0/0 "), std::string::npos) << ended.Summary(1);
  EXPECT_EQ(ended.LostChunks, 0u);
}

// Counters moved by real traffic: a chunk the node sends twice is one duplicate of the
// stream, and the bytes that came in are no duplicate bytes.
TEST_F(SessionStatsTest, DuplicateChunkFromTheNode) {
  start(2);
  addStream(1);
  const crypto::Bytes data(100, 0x5a);
  peer(0).sendChunk(1, 0, 1, data);
  peer(1).sendChunk(1, 0, 1, data);
  idle();
  const Stats st = session->Stats();
  EXPECT_EQ(st.DupChunks, 1u);
  EXPECT_EQ(st.Streams, 1);
  EXPECT_GT(sessionStats::get(session->stats.bytesIn), 0u);
  EXPECT_EQ(st.HedgedPct, 0.0);
  ASSERT_EQ(st.Carriers.size(), 2u);
  EXPECT_EQ(st.Carriers[0].received, 16u + 12u + 100u);
  EXPECT_EQ(st.Carriers[1].received, 16u + 12u + 100u);
}

TEST_F(SessionStatsTest, NegotiatedLimitsAndCreditMode) {
  const struct {
    bool credit;
    std::int64_t window, maxFlows;
  } cases[] = {{false, 8388608, 8192}, {true, 2097152, 512}};
  for (const auto& c : cases) {
    restart();
    lim = fixtureLimits(c.credit);
    lim.ConnectionWindow = c.window;
    lim.MaxFlows = c.maxFlows;
    start(1);
    const Stats st = session->Stats();
    EXPECT_EQ(st.Credit, c.credit);
    EXPECT_EQ(st.Budget, c.window);
    EXPECT_EQ(st.MaxFlows, c.maxFlows);
    EXPECT_EQ(toJson(st).contains("credit"), c.credit);
  }
}

// A carrier the node stops answering shows as stalled with the time since its stall, and
// no longer counts among those up; the answering one stays healthy.
TEST_F(SessionStatsTest, SilentCarrierShowsAsStalled) {
  start(2);
  for (int step = 0; step < 30; ++step) {
    answerProbes(0);
    advance(100ms);
  }
  const Stats st = session->Stats();
  ASSERT_EQ(st.Carriers.size(), 2u);
  EXPECT_EQ(st.Carriers[0].state, "healthy");
  EXPECT_EQ(st.Carriers[1].state, "stalled");
  EXPECT_GT(st.Carriers[1].stalled_ms, 0);
  const std::string line = st.Summary(2);
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(DRAXO/2 1/2 c1=healthy/\d+ms/\d+k c2=stalled\(\d+\.\ds\) )"
                                                 R"(flows=0/0 rtx=0 resumes=0 dup=0\.0%/0)")))
      << line;
}

TEST_F(SessionStatsTest, LostAndDrainingCarriers) {
  start(3);
  peer(1).close();  // carrier 2 is lost
  idle();
  session->retire(car(2));  // carrier 3 drains
  const Stats st = session->Stats();
  ASSERT_EQ(st.Carriers.size(), 2u);
  EXPECT_EQ(st.Carriers[0].id, 1u);
  EXPECT_EQ(st.Carriers[1].id, 3u);
  EXPECT_TRUE(st.Carriers[1].draining);
  EXPECT_EQ(st.Joins, 3u);
  EXPECT_EQ(st.Losses, 1u);
  EXPECT_EQ(st.Summary(3).rfind("DRAXO/2 1/3 c1=healthy/0ms/0k c3=healthy/0ms/0k flows=", 0), 0u) << st.Summary(3);
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
