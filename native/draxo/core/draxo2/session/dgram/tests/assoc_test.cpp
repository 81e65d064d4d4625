#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

// An association entered in the session's table as an open flow, with the carrier ranking
// set by the test (the pump's own publication would replace it at its next round, so each
// test sets it right before it writes and looks at the queues before anything runs).
class AssocTest : public SessionFixture {
 protected:
  assocRef addAssoc(std::uint32_t id, std::uint16_t port, bool dns = false) {
    draxo::Endpoint ep;
    ep.Port = port;
    ep.DNSService = dns;
    if (!dns) ep.Host = "198.51.100.7";
    auto a = newAssoc(session, id, ep);
    {
      std::lock_guard lock(a->mu);
      a->opening = false;
    }
    std::unique_lock lock(session->amu);
    session->assocs[id] = a;
    return a;
  }

  // Publishes a ranking of the fixture's carriers in the given order.
  void rank(std::vector<std::size_t> order, std::vector<time::Duration> scores, std::vector<bool> risky = {}) {
    auto r = std::make_shared<ranking>();
    for (std::size_t i : order) r->cars.push_back(car(i));
    r->scores = std::move(scores);
    r->risky = risky.empty() ? std::vector<bool>(order.size(), false) : std::move(risky);
    session->ranking.store(r);
  }

  // The datagram frames waiting in a carrier's queue, oldest first per class, latency
  // class first.
  std::vector<outFrame> queued(std::size_t i) {
    std::vector<outFrame> out;
    auto c = car(i);
    std::lock_guard lock(c->qmu);
    for (auto cls : {clsLatency, clsDgram}) {
      for (auto* f = c->cq[cls].begin(); f != c->cq[cls].end(); ++f) {
        if (f->t == frameType::fDgram) out.push_back(*f);
      }
    }
    return out;
  }

  static std::vector<std::byte> bytes(std::size_t n, std::uint8_t fill = 0x5a) {
    return std::vector<std::byte>(n, std::byte{fill});
  }

  void nodeSendsDatagram(std::size_t carrierIndex, std::uint32_t id, std::uint32_t seq, std::size_t n,
                         std::uint8_t fill = 1) {
    crypto::Bytes wire;
    const crypto::Bytes payload(n, fill);
    append3(wire, frameType::fDgram, id, seq, 1, payload);
    peer(carrierIndex).sendRaw(std::move(wire));
  }

  // Reads every queued datagram without waiting.
  std::vector<std::vector<std::byte>> drain(const assocRef& a) {
    std::vector<std::vector<std::byte>> out;
    for (;;) {
      {
        std::lock_guard lock(a->mu);
        if (a->q.empty()) return out;
      }
      auto got = runtime::testing::start(rt, a->ReadDatagram());
      idle();
      if (!got.ready() || !got.value()->ok()) return out;
      out.push_back(**got.value());
    }
  }
};

TEST_F(AssocTest, EarlyDatagramsAreLatencySensitive) {
  start(1);
  auto a = addAssoc(1, 5000);
  rank({0}, {10ms});
  const time::MonoTime t0 = session->now();
  for (int i = 0; i < 4; ++i) {
    if (i == 3) session->interactiveAt.store(0);
    EXPECT_EQ(a->Write(bytes(40)).bytes, 40u);
    if (i == 0) {
      EXPECT_EQ(session->interactiveAt.load(), session->nowNanos());
    }
  }
  EXPECT_EQ(session->interactiveAt.load(), 0);  // the fourth was not interactive
  auto q = queued(0);
  ASSERT_EQ(q.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q[i].a, 1u);
    EXPECT_EQ(q[i].b, i);
    EXPECT_EQ(q[i].c, session->gen);
    EXPECT_TRUE(q[i].small);
    EXPECT_EQ(q[i].latency, i < 3);
    EXPECT_EQ(q[i].expires, t0 + (i < 3 ? 500ms : 2s));
  }
  EXPECT_EQ(sessionStats::get(session->stats.bytesOut), 4u * (40 + 28));
  EXPECT_NE(car(0)->dgramAt.load(), 0);
}

TEST_F(AssocTest, DNSAndPort53AreAlwaysLatencySensitive) {
  start(1);
  auto port53 = addAssoc(1, 53);
  auto dns = addAssoc(3, 53, true);
  auto other = addAssoc(5, 5353);
  rank({0}, {10ms});
  for (int i = 0; i < 5; ++i) {
    port53->Write(bytes(10));
    dns->Write(bytes(10));
    other->Write(bytes(10));
  }
  int latency53 = 0, latencyOther = 0;
  for (const auto& f : queued(0)) {
    if (f.a == 5) {
      latencyOther += f.latency ? 1 : 0;
    } else {
      latency53 += f.latency ? 1 : 0;
    }
  }
  EXPECT_EQ(latency53, 10);
  EXPECT_EQ(latencyOther, 3);
}

TEST_F(AssocTest, AFlowStaysOnItsCarrierWithinFiveMilliseconds) {
  struct Case {
    time::Duration second;
    std::size_t carrier;
  };
  for (const Case c : {Case{14ms, 1}, Case{15ms, 1}, Case{16ms, 0}}) {
    SCOPED_TRACE(c.second.count());
    start(2);
    auto a = addAssoc(1, 5000);
    rank({1}, {10ms});
    a->Write(bytes(10));  // on carrier 1, the only one ranked
    rank({0, 1}, {10ms, c.second});
    a->Write(bytes(10));
    EXPECT_EQ(queued(1).size(), c.carrier == 1 ? 2u : 1u);
    EXPECT_EQ(queued(0).size(), c.carrier == 0 ? 1u : 0u);
    TearDown();
    parent = runtime::CancelToken::background().withCancel();
  }
}

TEST_F(AssocTest, RiskyCarriersGetACopyOfSmallLatencyDatagrams) {
  struct Case {
    const char* name;
    bool duplicate = true;
    std::size_t size = 100;
    bool risky = true;
    bool feature = true;
    int carriers = 2;
    std::uint16_t port = 53;
    bool copied = true;
  };
  const Case cases[] = {
      {"copied"},
      {"the largest copied size", true, 512},
      {"too large", true, 513, true, true, 2, 53, false},
      {"switched off", false, 100, true, true, 2, 53, false},
      {"a carrier that is not risky", true, 100, false, true, 2, 53, false},
      {"without the feature", true, 100, true, false, 2, 53, false},
      {"one carrier", true, 100, true, true, 1, 53, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfg.Duplicate = c.duplicate;
    lim = fixtureLimits();
    if (!c.feature) lim.Features = {"m4"};
    start(2);
    auto a = addAssoc(1, c.port);
    if (c.carriers == 2) {
      rank({0, 1}, {10ms, 30ms}, {c.risky, false});
    } else {
      rank({0}, {10ms}, {c.risky});
    }
    a->Write(bytes(c.size));
    auto first = queued(0);
    auto second = queued(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), c.copied ? 1u : 0u);
    const std::uint64_t accounted = c.size + 28;
    EXPECT_EQ(sessionStats::get(session->stats.dupDatagrams), c.copied ? 1u : 0u);
    EXPECT_EQ(sessionStats::get(session->stats.dupBytes), c.copied ? accounted : 0u);
    if (c.copied) {
      EXPECT_EQ(second[0].b, first[0].b);
      EXPECT_EQ(second[0].expires, first[0].expires);
      EXPECT_EQ(second[0].data.view().data(), first[0].data.view().data());  // one shared buffer
    }
    TearDown();
    parent = runtime::CancelToken::background().withCancel();
  }
}

TEST_F(AssocTest, ACopyTheAllowanceRefusesIsCounted) {
  cfg.Duplicate = true;
  start(2);
  auto a = addAssoc(1, 53);
  sessionStats::add(session->stats.dupBytes, 9000);  // beyond total / 50 + 8192
  rank({0, 1}, {10ms, 30ms}, {true, false});
  a->Write(bytes(100));
  EXPECT_EQ(queued(1).size(), 0u);
  EXPECT_EQ(sessionStats::get(session->stats.dupSkipped), 1u);
  EXPECT_EQ(sessionStats::get(session->stats.dupDatagrams), 0u);
}

TEST_F(AssocTest, WithoutACarrierTheDatagramIsDroppedQuietly) {
  start(1);
  auto a = addAssoc(1, 5000);
  session->ranking.store(nullptr);
  EXPECT_EQ(a->Write(bytes(10)).bytes, 10u);
  rank({}, {});
  EXPECT_TRUE(a->Write(bytes(10)).ok());
  EXPECT_EQ(sessionStats::get(session->stats.dgramNoCarrier), 2u);
  EXPECT_TRUE(queued(0).empty());
}

TEST_F(AssocTest, WritesAreBoundedByMaxDatagram) {
  lim.MaxDatagram = 1200;
  start(1);
  auto a = addAssoc(1, 5000);
  rank({0}, {10ms});
  runtime::IoResult over = a->Write(bytes(1201));
  EXPECT_EQ(over.bytes, 0u);
  EXPECT_EQ(draxo::codeOf(over.error), draxo::LimitExceeded);
  EXPECT_TRUE(queued(0).empty());
  EXPECT_EQ(a->Write(bytes(1200)).bytes, 1200u);
  EXPECT_EQ(queued(0).size(), 1u);
}

TEST_F(AssocTest, SendSequenceNumbersWrap) {
  start(1);
  auto a = addAssoc(1, 5000);
  a->sendSeq.store(0xfffffffeu);
  rank({0}, {10ms});
  for (int i = 0; i < 5; ++i) a->Write(bytes(8));
  // Sequence 0 and 1 after the wrap are not the association's first datagrams.
  for (const auto& f : queued(0)) EXPECT_FALSE(f.latency) << f.b;
  idle();
  auto frames = peer(0).takeAll(frameType::fDgram);
  ASSERT_EQ(frames.size(), 5u);
  const std::uint32_t want[] = {0xfffffffeu, 0xffffffffu, 0, 1, 2};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(u32(frames[i].body, 4), want[i]);
}

// Arrivals from any carrier pass the window once; duplicates and unknown ids are dropped.
TEST_F(AssocTest, ArrivalsAreDeduplicatedAcrossCarriersAndTheWrap) {
  start(2);
  auto a = addAssoc(1, 5000);
  const std::uint32_t seqs[] = {0xfffffffeu, 0xffffffffu, 0, 1};
  for (std::uint32_t s : seqs) {
    nodeSendsDatagram(0, 1, s, 20, static_cast<std::uint8_t>(s));
    nodeSendsDatagram(1, 1, s, 20, static_cast<std::uint8_t>(s));  // the node's copy
  }
  nodeSendsDatagram(0, 9, 5, 20);  // no such association
  idle();
  auto got = drain(a);
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].size(), 20u);
    EXPECT_EQ(got[i][0], std::byte{static_cast<std::uint8_t>(seqs[i])});
  }
  EXPECT_EQ(sessionStats::get(session->stats.dupDropped), 4u);
}

TEST_F(AssocTest, AnEmptyDatagramArrivesEmpty) {
  start(1);
  auto a = addAssoc(1, 5000);
  nodeSendsDatagram(0, 1, 0, 0);
  idle();
  auto got = drain(a);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].empty());
}

TEST_F(AssocTest, TheQueueDropsTheOldestToStayInBounds) {
  start(1);
  auto a = addAssoc(1, 5000);
  for (std::size_t i = 0; i <= assocQueue; ++i) a->push(bytes(1, static_cast<std::uint8_t>(i)));
  {
    std::lock_guard lock(a->mu);
    EXPECT_EQ(a->q.size(), assocQueue);
    EXPECT_EQ(a->q.front()[0], std::byte{1});  // datagram 0 went
  }
  auto b = addAssoc(3, 5000);
  for (int i = 0; i < 131; ++i) b->push(bytes(1000));
  b->push(bytes(1000, 0x77));
  std::lock_guard lock(b->mu);
  EXPECT_EQ(b->q.size(), 131u);
  EXPECT_EQ(b->qB, 131000);
  EXPECT_EQ(b->q.back()[0], std::byte{0x77});
}

TEST_F(AssocTest, ReadCutsALongDatagram) {
  start(1);
  auto a = addAssoc(1, 5000);
  a->push(bytes(300, 1));
  a->push(bytes(50, 2));
  auto buf = std::make_shared<std::array<std::byte, 100>>();
  auto first = runtime::testing::start(rt, a->Read(*buf));
  idle();
  ASSERT_TRUE(first.ready());
  EXPECT_EQ(first.value()->bytes, 100u);
  EXPECT_EQ((*buf)[99], std::byte{1});
  auto second = runtime::testing::start(rt, a->Read(*buf));
  idle();
  ASSERT_TRUE(second.ready());
  EXPECT_EQ(second.value()->bytes, 50u);
  EXPECT_EQ((*buf)[0], std::byte{2});
}

TEST_F(AssocTest, AReadDeadlineTimesOutAndLeavesTheAssociationUsable) {
  start(1);
  auto a = addAssoc(1, 5000);
  auto waiting = runtime::testing::start(rt, a->ReadDatagram());
  idle();
  a->SetReadDeadline(session->now() + 1s);
  advance(999ms);
  EXPECT_FALSE(waiting.ready());
  advance(1ms);
  ASSERT_TRUE(waiting.ready());
  EXPECT_TRUE(waiting.value()->error().isTimeout()) << waiting.value()->error();
  a->SetDeadline(time::MonoTime{});
  a->push(bytes(3));
  EXPECT_EQ(drain(a).size(), 1u);
}

TEST_F(AssocTest, TheSessionsEndReachesReadersAndWriters) {
  start(1);
  auto a = addAssoc(1, 5000);
  rank({0}, {10ms});
  auto waiting = runtime::testing::start(rt, a->ReadDatagram());
  idle();
  session->fail(draxo::Code(6).err());
  idle();
  ASSERT_TRUE(waiting.ready());
  EXPECT_EQ(draxo::codeOf(waiting.value()->error()), draxo::Code(6));
  EXPECT_EQ(draxo::codeOf(a->Write(bytes(3)).error), draxo::Code(6));
  a->push(bytes(3));  // an ended association drops arrivals
  std::lock_guard lock(a->mu);
  EXPECT_TRUE(a->q.empty());
}

TEST_F(AssocTest, AddressesNameTheEndpoints) {
  start(1);
  auto a = addAssoc(1, 53, true);
  EXPECT_EQ(a->RemoteAddr().Network(), "udp");
  EXPECT_EQ(a->RemoteAddr().String(), "dns-service:53");
  EXPECT_TRUE(a->SetWriteDeadline(session->now()).ok());
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
