#include "native/draxo/core/flowclassify/classifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::core::flowclassify {
namespace {

using namespace std::chrono_literals;
using netstack::IpAddress;

constexpr std::uint64_t kMiB = 1048576;

// The hybrid pool's settings: groups of opens within 100 ms, cold bursts off.
Config hybridConfig() { return Config{.LearnedBurstWindow = 100ms, .BurstThreshold = -1}; }

class ClassifierTest : public ::testing::Test {
 protected:
  Decision open(Classifier& c, std::string_view host, std::uint16_t port = 443,
                std::optional<IpAddress> address = IpAddress::v4(192, 0, 2, 1)) {
    return c.OnFlowOpen(address, port, host, clock.now());
  }
  // A flow to host that moves a whole BulkBytes and ends.
  void bulkFlow(Classifier& c, std::string_view host) {
    const Decision d = open(c, host);
    c.OnFlowBytes(d.ID, c.config().BulkBytes, 0, clock.now());
    c.OnFlowClose(d.ID, clock.now());
  }
  // Two opens to host 50 ms apart, both left open; the second decision.
  Decision nearPair(Classifier& c, std::string_view host) {
    open(c, host);
    clock.advance(50ms);
    return open(c, host);
  }

  time::VirtualClock clock;
};

TEST(HostnameTest, NormalisesOrRefuses) {
  const std::string label63(63, 'a');
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  struct Case {
    std::string text;
    std::string name;
  };
  const Case cases[] = {
      {"cdn.example.com", "cdn.example.com"},
      {"CDN.Example.COM.", "cdn.example.com"},
      {"localhost", "localhost"},
      {name253 + ".", name253},  // 254 bytes with the dot
      {name253 + "b", ""},
      {name253 + "..", ""},
      {"a..b", ""},
      {"cdn.example.com..", ""},
      {"a_b.example", ""},
      {"-a.example", ""},
      {"caf\xC3\xA9.example", ""},
      {".", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hostname(c.text), c.name) << c.text;
}

TEST_F(ClassifierTest, DefaultsApplyAndOutOfRangeValuesAreReplaced) {
  const auto zero = New({});
  EXPECT_EQ(zero->config().LearnedBurstWindow, 0ns);
  EXPECT_EQ(zero->config().MaxDestinations, 2048);
  EXPECT_EQ(zero->config().MaxFlows, 4096);
  EXPECT_EQ(zero->config().BulkBytes, kMiB);
  EXPECT_EQ(zero->config().HistoryTTL, 5min);
  EXPECT_EQ(zero->config().BurstWindow, 1s);
  EXPECT_EQ(zero->config().PromotionTTL, 2s);
  EXPECT_EQ(zero->config().BurstThreshold, 8);
  EXPECT_EQ(zero->config().LearnedConcurrency, 2);
  const auto odd = New({.MaxDestinations = -1, .HistoryTTL = -1s, .BurstThreshold = 100, .LearnedConcurrency = -3});
  EXPECT_EQ(odd->config().MaxDestinations, 2048);
  EXPECT_EQ(odd->config().HistoryTTL, 5min);
  EXPECT_EQ(odd->config().BurstThreshold, 64);
  EXPECT_EQ(odd->config().LearnedConcurrency, 2);
  EXPECT_EQ(New({.BurstThreshold = -1})->config().BurstThreshold, -1);
}

TEST_F(ClassifierTest, HintsAndHostListsDecideBeforeHistory) {
  const auto c = New({.BulkHosts = {"Bulk.Example.", "both.example", "bad_host"},
                      .InteractiveHosts = {"chat.example", "BOTH.example"}});
  struct Case {
    std::string host;
    std::uint16_t port;
    Engine engine;
    std::string_view reason;
  };
  const Case cases[] = {
      {"www.example", 443, Engine::D2, kReasonDefault},
      {"bulk.example", 443, Engine::D1, kReasonExplicitHost},
      {"BULK.example.", 8080, Engine::D1, kReasonExplicitHost},
      {"bulk.example", 22, Engine::D2, kReasonInteractiveHint},  // the port wins over the bulk list
      {"both.example", 443, Engine::D2, kReasonInteractiveHint},  // the interactive list wins
      {"chat.example", 443, Engine::D2, kReasonInteractiveHint},
      {"", 53, Engine::D2, kReasonInteractiveHint},
      {"", 853, Engine::D2, kReasonInteractiveHint},
      {"", 993, Engine::D2, kReasonInteractiveHint},
      {"", 5222, Engine::D2, kReasonInteractiveHint},
      {"", 5223, Engine::D2, kReasonInteractiveHint},
      {"", 443, Engine::D2, kReasonDefault},
  };
  std::uint64_t lastID = 0;
  for (const Case& k : cases) {
    clock.advance(1s);
    const Decision d = open(*c, k.host, k.port);
    EXPECT_EQ(d.Engine, k.engine) << k.host << ":" << k.port;
    EXPECT_EQ(d.Reason, k.reason) << k.host << ":" << k.port;
    EXPECT_EQ(d.Group, 1) << k.host << ":" << k.port;
    EXPECT_EQ(d.ID, lastID + 1);
    lastID = d.ID;
  }
  // An entry that is no host name is dropped rather than matched some other way.
  EXPECT_EQ(open(*c, "bad_host").Reason, kReasonDefault);
}

TEST_F(ClassifierTest, UntrackedFlowsGetNoIdAndTheirReportsChangeNothing) {
  const auto c = New(hybridConfig());
  const Decision unknown = open(*c, "bad_host.example", 443, std::nullopt);
  EXPECT_EQ(unknown, (Decision{.Group = 0, .ID = 0, .Engine = Engine::D2, .Reason = kReasonUnknownDestination}));
  c->OnFlowBytes(0, kMiB, kMiB, clock.now());
  c->OnFlowClose(0, clock.now());
  c->OnFlowBytes(12345, kMiB, 0, clock.now());
  c->OnFlowClose(12345, clock.now());
  EXPECT_EQ(nearPair(*c, "a.example").Reason, kReasonDefault);

  const auto capped = New({.MaxFlows = 1});
  const Decision first = open(*capped, "a.example");
  EXPECT_EQ(first.ID, 1u);
  EXPECT_EQ(open(*capped, "b.example"), (Decision{.Reason = kReasonFlowCap}));
  capped->OnFlowClose(first.ID, clock.now());
  EXPECT_EQ(open(*capped, "b.example").ID, 2u);
}

TEST_F(ClassifierTest, NameOrAddressMakesTheDestination) {
  const auto c = New(hybridConfig());
  // A bulk flow under one spelling of the name teaches every spelling, whatever the address.
  bulkFlow(*c, "CDN.Example.com.");
  clock.advance(1s);
  c->OnFlowOpen(IpAddress::v4(198, 51, 100, 1), 443, "cdn.example.com", clock.now());
  clock.advance(50ms);
  EXPECT_EQ(c->OnFlowOpen(IpAddress::v4(198, 51, 100, 2), 443, "cdn.EXAMPLE.com", clock.now()).Reason,
            kReasonLearnedConcurrent);
  // Another port is another destination.
  clock.advance(1s);
  EXPECT_EQ(nearPair(*c, "cdn.example.com").Reason, kReasonLearnedConcurrent);
  clock.advance(1s);
  c->OnFlowOpen(IpAddress::v4(192, 0, 2, 1), 8443, "cdn.example.com", clock.now());
  clock.advance(50ms);
  EXPECT_EQ(c->OnFlowOpen(IpAddress::v4(192, 0, 2, 1), 8443, "cdn.example.com", clock.now()).Reason, kReasonDefault);

  // Without a valid name the address is the key, the IPv4-mapped form taken as IPv4.
  const IpAddress v4 = *IpAddress::parse("203.0.113.9");
  const IpAddress mapped = *IpAddress::parse("::ffff:203.0.113.9");
  const Decision d = c->OnFlowOpen(v4, 443, "under_score.example", clock.now());
  c->OnFlowBytes(d.ID, kMiB, 0, clock.now());
  clock.advance(1s);
  c->OnFlowOpen(mapped, 443, "", clock.now());
  clock.advance(50ms);
  EXPECT_EQ(c->OnFlowOpen(v4, 443, "", clock.now()).Reason, kReasonLearnedConcurrent);
}

TEST_F(ClassifierTest, ABulkFlowTeachesTheNextNearPair) {
  struct Case {
    const char* name;
    std::uint64_t sent;
    std::uint64_t received;
    std::string_view second;  // the reason for the second flow of the near pair
  };
  const Case cases[] = {
      {"exactly BulkBytes in one direction", kMiB, 0, kReasonLearnedConcurrent},
      {"exactly BulkBytes split", 600000, kMiB - 600000, kReasonLearnedConcurrent},
      {"far more than BulkBytes", ~std::uint64_t{0}, ~std::uint64_t{0}, kReasonLearnedConcurrent},
      {"one byte short", 600000, kMiB - 600001, kReasonDefault},
  };
  for (const Case& k : cases) {
    const auto c = New(hybridConfig());
    const Decision a = open(*c, "cdn.example");
    c->OnFlowBytes(a.ID, k.sent, 0, clock.now());
    c->OnFlowBytes(a.ID, 0, k.received, clock.now());
    c->OnFlowClose(a.ID, clock.now());
    clock.advance(1s);
    // The first of the pair has no near open before it and only itself open.
    const Decision b = open(*c, "cdn.example");
    EXPECT_EQ(b.Reason, kReasonDefault) << k.name;
    EXPECT_EQ(b.Group, 1) << k.name;
    clock.advance(100ms);  // still near: at most the window apart
    const Decision second = open(*c, "cdn.example");
    EXPECT_EQ(second.Reason, k.second) << k.name;
    EXPECT_EQ(second.Engine, k.second == kReasonDefault ? Engine::D2 : Engine::D1) << k.name;
    EXPECT_EQ(second.Group, 2) << k.name;
    // Further than the window from the last open: not near, the group starts again.
    clock.advance(101ms);
    const Decision far = open(*c, "cdn.example");
    EXPECT_EQ(far.Reason, kReasonDefault) << k.name;
    EXPECT_EQ(far.Group, 1) << k.name;
  }
}

TEST_F(ClassifierTest, BulkHistoryLastsHistoryTtlAfterTheLastBulkBytes) {
  struct Case {
    time::Duration after;  // from the last bulk bytes to the pair
    std::string_view second;
  };
  const Case cases[] = {
      {5min - 1s, kReasonLearnedConcurrent},
      {5min, kReasonDefault},
      {10min, kReasonDefault},
  };
  for (const Case& k : cases) {
    const auto c = New(hybridConfig());
    const Decision a = open(*c, "cdn.example");
    c->OnFlowBytes(a.ID, kMiB, 0, clock.now());
    clock.advance(4min);
    c->OnFlowBytes(a.ID, 1, 0, clock.now());  // more bytes on a bulk flow refresh the history
    c->OnFlowClose(a.ID, clock.now());
    clock.advance(k.after - 50ms);
    EXPECT_EQ(nearPair(*c, "cdn.example").Reason, k.second) << k.after.count();
  }
}

TEST_F(ClassifierTest, ShortFlowsOutweighBulkOnlyWhileHistoryIsValid) {
  const auto c = New(hybridConfig());
  bulkFlow(*c, "cdn.example");
  // Two flows that end short: more short than bulk, no learned history any more.
  for (int i = 0; i < 2; ++i) {
    clock.advance(1s);
    const Decision d = open(*c, "cdn.example");
    c->OnFlowBytes(d.ID, 10, 10, clock.now());
    c->OnFlowClose(d.ID, clock.now());
  }
  clock.advance(1s);
  const Decision first = open(*c, "cdn.example");
  clock.advance(50ms);
  const Decision second = open(*c, "cdn.example");
  EXPECT_EQ(second.Reason, kReasonDefault);
  // A flow that moved nothing is not short.
  c->OnFlowClose(first.ID, clock.now());
  c->OnFlowClose(second.ID, clock.now());
  const auto quiet = New(hybridConfig());
  bulkFlow(*quiet, "cdn.example");
  clock.advance(1s);
  const Decision empty = open(*quiet, "cdn.example");
  quiet->OnFlowClose(empty.ID, clock.now());
  clock.advance(1s);
  EXPECT_EQ(nearPair(*quiet, "cdn.example").Reason, kReasonLearnedConcurrent);
}

TEST_F(ClassifierTest, ExpiredHistoryIsDroppedAtTheNextBulkReport) {
  const auto c = New(hybridConfig());
  const Decision longFlow = open(*c, "cdn.example");
  c->OnFlowBytes(longFlow.ID, kMiB, 0, clock.now());
  for (int i = 0; i < 2; ++i) {  // outweighed by two short flows
    clock.advance(1s);
    const Decision d = open(*c, "cdn.example");
    c->OnFlowBytes(d.ID, 10, 0, clock.now());
    c->OnFlowClose(d.ID, clock.now());
  }
  // Long after, the bulk flow moves again: the stale counts go, and it counts anew.
  clock.advance(6min);
  c->OnFlowBytes(longFlow.ID, 1, 0, clock.now());
  clock.advance(1s);
  EXPECT_EQ(nearPair(*c, "cdn.example").Reason, kReasonLearnedConcurrent);
}

TEST_F(ClassifierTest, GroupHistoryDecidesOnceThereIsOne) {
  // Three lone bulk flows, then a near pair whose second flow ends short. When the first
  // flow of the pair ends short too, the group history (0 bulk, 2 short) rules, though
  // overall bulk still leads. When it turns bulk, before or after the second opened, it
  // counts as a bulk flow of the group, and one short group flow does not outweigh it.
  enum class FirstOfPair { shortFlow, bulkBeforeSecondOpens, bulkAfterSecondOpens };
  struct Case {
    const char* name;
    FirstOfPair first;
    std::string_view next;
  };
  const Case cases[] = {
      {"group flows ended short", FirstOfPair::shortFlow, kReasonDefault},
      {"first turned bulk before the second opened", FirstOfPair::bulkBeforeSecondOpens, kReasonLearnedConcurrent},
      {"first turned bulk after the second opened", FirstOfPair::bulkAfterSecondOpens, kReasonLearnedConcurrent},
  };
  for (const Case& k : cases) {
    const auto c = New(hybridConfig());
    for (int i = 0; i < 3; ++i) {
      bulkFlow(*c, "cdn.example");
      clock.advance(1s);
    }
    const Decision b = open(*c, "cdn.example");
    if (k.first == FirstOfPair::bulkBeforeSecondOpens) c->OnFlowBytes(b.ID, kMiB, 0, clock.now());
    clock.advance(50ms);
    const Decision d = open(*c, "cdn.example");
    ASSERT_EQ(d.Reason, kReasonLearnedConcurrent) << k.name;
    c->OnFlowBytes(b.ID, k.first == FirstOfPair::bulkAfterSecondOpens ? kMiB : 10, 0, clock.now());
    c->OnFlowBytes(d.ID, 10, 0, clock.now());
    c->OnFlowClose(b.ID, clock.now());
    c->OnFlowClose(d.ID, clock.now());
    clock.advance(1s);
    EXPECT_EQ(nearPair(*c, "cdn.example").Reason, k.next) << k.name;
  }
}

TEST_F(ClassifierTest, CountersAreHalvedAtTheirBound) {
  // With the default settings (no grouping) after 600 bulk flows: at 600 + 424 the pair is
  // halved to 300 + 212 before the next short counts, so 500 short flows leave 300 : 288
  // (still bulk) and 600 leave 300 : 388 (no longer). Without halving both would stay bulk.
  struct Case {
    int shorts;
    std::string_view second;
  };
  const Case cases[] = {{500, kReasonLearnedConcurrent}, {600, kReasonDefault}};
  for (const Case& k : cases) {
    const auto c = New({});
    for (int i = 0; i < 600; ++i) bulkFlow(*c, "cdn.example");
    for (int i = 0; i < k.shorts; ++i) {
      const Decision d = open(*c, "cdn.example");
      c->OnFlowBytes(d.ID, 1, 0, clock.now());
      c->OnFlowClose(d.ID, clock.now());
    }
    clock.advance(1s);
    EXPECT_EQ(nearPair(*c, "cdn.example").Reason, k.second) << k.shorts;
  }
}

TEST_F(ClassifierTest, ColdBurstPromotesTheDestinationForAWhile) {
  const auto c = New({});  // burst threshold 8 within 1 s, promotion 2 s
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 7; ++i) {
    const Decision d = open(*c, "cdn.example");
    EXPECT_EQ(d.Reason, kReasonDefault) << i;
    ids.push_back(d.ID);
    clock.advance(100ms);
  }
  // t = 700 ms: the eighth open within the window with eight open.
  Decision d = open(*c, "cdn.example");
  EXPECT_EQ(d.Reason, kReasonColdBurst);
  EXPECT_EQ(d.Engine, Engine::D1);
  ids.push_back(d.ID);
  // t = 750 ms: still eight opens in the window: again, and the period now ends at 2.75 s.
  clock.advance(50ms);
  d = open(*c, "cdn.example");
  EXPECT_EQ(d.Reason, kReasonColdBurst);
  ids.push_back(d.ID);
  // t = 2.72 s: past the first period; the window holds this open alone, but the extended
  // period goes on with flows open.
  clock.advance(1970ms);
  d = open(*c, "cdn.example");
  EXPECT_EQ(d.Reason, kReasonBurstPromotion);
  EXPECT_EQ(d.Engine, Engine::D1);
  ids.push_back(d.ID);
  // Closing every flow ends the period early.
  for (const std::uint64_t id : ids) c->OnFlowClose(id, clock.now());
  clock.advance(10ms);
  EXPECT_EQ(open(*c, "cdn.example").Reason, kReasonDefault);
  EXPECT_EQ(open(*c, "cdn.example").Reason, kReasonDefault);  // two open at 2.73 s
}

TEST_F(ClassifierTest, PromotionPeriodEndsOnTime) {
  const auto c = New({});
  for (int i = 0; i < 8; ++i) open(*c, "cdn.example");  // the eighth at t = 0 is a cold burst
  clock.advance(1999ms);
  EXPECT_EQ(open(*c, "cdn.example").Reason, kReasonBurstPromotion);
  clock.advance(1ms);
  EXPECT_EQ(open(*c, "cdn.example").Reason, kReasonDefault);
}

TEST_F(ClassifierTest, NegativeBurstThresholdTurnsBurstsOff) {
  const auto c = New({.BurstThreshold = -1});
  for (int i = 0; i < 40; ++i) {
    const Decision d = open(*c, "cdn.example");
    EXPECT_EQ(d.Reason, kReasonDefault) << i;
    clock.advance(10ms);
  }
}

TEST_F(ClassifierTest, EarlierTimesCountAsTheLatestSeen) {
  const auto c = New(hybridConfig());
  const time::MonoTime start = clock.now();
  bulkFlow(*c, "cdn.example");
  // Any call moves the classifier's clock, even one for an unknown flow.
  c->OnFlowClose(999, start + 6min);
  // Opens stamped inside the history are taken at 6 min: past it, so the history is reset.
  c->OnFlowOpen(IpAddress::v4(192, 0, 2, 1), 443, "cdn.example", start + 1min);
  const Decision second = c->OnFlowOpen(IpAddress::v4(192, 0, 2, 1), 443, "cdn.example", start + 1min);
  EXPECT_EQ(second.Reason, kReasonDefault);
  EXPECT_EQ(second.Group, 2);  // both at the same (latest) instant: near
}

TEST_F(ClassifierTest, LeastRecentlyOpenedDestinationIsForgotten) {
  struct Case {
    int others;   // destinations opened after the bulk one
    bool reopen;  // the bulk one opened again before the last other
    std::string_view second;
  };
  // With the default 2048 destinations: 2047 others still leave room for the bulk one; an
  // open makes it the most recent again.
  const Case cases[] = {
      {2047, false, kReasonLearnedConcurrent},
      {2048, false, kReasonDefault},
      {2048, true, kReasonLearnedConcurrent},
  };
  for (const Case& k : cases) {
    const auto c = New(hybridConfig());
    const Decision a = open(*c, "cdn.example");
    c->OnFlowBytes(a.ID, kMiB, 0, clock.now());  // left open while it may be forgotten
    for (int i = 0; i < k.others; ++i) {
      if (k.reopen && i == k.others - 1) c->OnFlowClose(open(*c, "cdn.example").ID, clock.now());
      const Decision d = open(*c, "host" + std::to_string(i) + ".example");
      c->OnFlowClose(d.ID, clock.now());
    }
    // The flow of a forgotten destination still reports and closes.
    c->OnFlowBytes(a.ID, kMiB, 0, clock.now());
    c->OnFlowClose(a.ID, clock.now());
    clock.advance(1s);
    EXPECT_EQ(nearPair(*c, "cdn.example").Reason, k.second) << k.others << " " << k.reopen;
  }
}

}  // namespace
}  // namespace korvel::core::flowclassify
