// Reading the tunnel core's quality reply into samples, field by field, over replies shaped
// as the runner passes them on (the core's document as a text, its metrics and stages as
// JSON texts inside it), and summarising a window of samples into report properties.

#include "app/services/quality/events/draxo_quality_sample.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using json::Json;

// One pool carrier as the core writes it.
Json poolCarrier(int slot, Json rtt, Json srtt, bool stalled = false, std::int64_t stallMs = 0,
                 std::int64_t kernelRetrans = 0, std::int64_t kernelRtt = 0) {
  return Json{{"slot", slot},          {"stalled", stalled},        {"stalls", stalled ? 1 : 0},
              {"stall_ms", stallMs},   {"stall_max_ms", stallMs},   {"rtt_ms", std::move(rtt)},
              {"srtt_ms", std::move(srtt)}, {"ping_wait_ms", 0},    {"kernel_retrans", kernelRetrans},
              {"kernel_rto_episodes", 0}, {"kernel_backoff", 0},    {"kernel_inflight", 0},
              {"kernel_rtt_ms", kernelRtt}, {"kernel_rto_ms", 200}};
}

// One protocol 1 session's statistics as the core writes them.
Json session(std::int64_t received, std::int64_t sent, Json rtt = 0, Json srtt = 0) {
  return Json{{"flows", 3},
              {"data_queue", 0},
              {"reserved_sent_bytes", 0},
              {"wire_sent_bytes", sent},
              {"wire_received_bytes", received},
              {"received_charge_bytes", received},
              {"rx_idle_ms", 12},
              {"rtt_ms", std::move(rtt)},
              {"srtt_ms", std::move(srtt)},
              {"ping_wait_ms", 0}};
}

Json pool(std::vector<Json> carriers, std::int64_t stallCount = 0, std::int64_t stallMax = 0,
          std::int64_t rehomed = 0) {
  return Json{{"stall_count", stallCount}, {"stall_total_ms", stallMax}, {"stall_max_ms", stallMax},
              {"rehomed_flows", rehomed},  {"hedged_dns", 0},            {"hedge_wins", 0},
              {"carriers", std::move(carriers)}};
}

Json connectStages(std::int64_t connected, std::int64_t dns, std::int64_t flow) {
  return Json{{"profile_ms", 4},  {"connected_ms", connected}, {"first_dns_ms", dns}, {"first_flow_ms", flow},
              {"first_flow_open_ms", 9}, {"carriers", Json::array({Json{{"tcp_ms", 30}, {"ready_ms", 80}}})},
              {"v2_ready_ms", -1}, {"v1_raced_ms", -1}, {"protocol", "draxo1"}};
}

// The metrics document with the sections the core always writes.
Json metrics(Json sessions, std::optional<Json> poolSection = std::nullopt, std::int64_t tcpRetransmits = 0) {
  Json doc = Json::object();
  doc["sessions"] = std::move(sessions);
  doc["adapter"] = Json{{"mtu", 1420}};
  doc["transport"] = Json{{"dial_tcp", Json::object()}, {"tcp_retransmits", tcpRetransmits}, {"tcp_rto_timeouts", 0}};
  doc["memory"] = Json{{"heap_bytes", 1 << 20}};
  if (poolSection) doc["pool"] = *poolSection;
  return doc;
}

// The core's reply: the documents travel as JSON texts inside it.
Json reply(std::optional<Json> metricsDoc, std::optional<Json> stagesDoc = std::nullopt, Json extra = Json::object()) {
  Json out = Json::object();
  out["live"] = true;
  if (metricsDoc) out["metrics"] = metricsDoc->dump();
  if (stagesDoc) out["stages"] = stagesDoc->dump();
  out["link_drops"] = 0;
  out["carriers"] = 2;
  for (auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

// The reply as the runner's channel answers it (a text), decoded as the app decodes it.
std::optional<DraxoQualitySample> sampleOf(const Json& coreReply, time::WallTime at = time::WallTime{}) {
  return DraxoQualitySample::parse(decodeDraxoQualityReply(Json(coreReply.dump())), at);
}

struct SampleCase {
  const char* name;
  Json reply;
  std::function<void(const DraxoQualitySample&)> check;
};

TEST(DraxoQualitySampleTest, ReadsEveryFieldOfTheCoreReply) {
  const std::vector<SampleCase> cases = {
      {"pool carriers give round trips and jitter; sessions give bytes only",
       reply(metrics(Json::array({session(1000, 200, 300, 310), session(24, 0, 500, 500)}),
                     pool({poolCarrier(0, 50, 42), poolCarrier(1, 0, 42, /*stalled=*/true, 1800, 7, 1),
                           poolCarrier(2, 0, 0, false, 9000)},
                          4, 2500, 1),
                     11),
             connectStages(812, 95, 140), Json{{"link_drops", 3}, {"last_error", "draxo error 12: idle"}}),
       [](const DraxoQualitySample& s) {
         EXPECT_TRUE(s.live);
         EXPECT_EQ(s.rttMs, (std::vector<std::int64_t>{50, 42}));
         EXPECT_EQ(s.jitterMs, (std::vector<std::int64_t>{8}));
         EXPECT_EQ(s.rxBytes, 1024);
         EXPECT_EQ(s.txBytes, 200);
         EXPECT_EQ(s.stallCount, 4);
         EXPECT_EQ(s.stallMaxMs, 2500);
         EXPECT_EQ(s.longestStallMs, 1800) << "only a carrier stalled now";
         EXPECT_EQ(s.rehomedFlows, 1);
         EXPECT_EQ(s.retransmits, 11);
         EXPECT_EQ(s.kernelRetrans, 7);
         EXPECT_TRUE(s.kernelRttSeen);
         EXPECT_EQ(s.carriers, 2);
         EXPECT_EQ(s.linkDrops, 3);
         EXPECT_EQ(s.lastErrorCode, "idle_timeout");
         EXPECT_EQ(s.stages, (std::map<std::string, std::int64_t>{
                                 {"first_byte_ms", 812}, {"first_dns_ms", 95}, {"first_flow_ms", 140}}));
       }},
      {"an empty pool carrier list lets the sessions give round trips",
       reply(metrics(Json::array({session(10, 10, 60, 55), session(0, 0, 0, 70)}), pool({}))),
       [](const DraxoQualitySample& s) {
         EXPECT_EQ(s.rttMs, (std::vector<std::int64_t>{60, 70}));
         EXPECT_EQ(s.jitterMs, (std::vector<std::int64_t>{5}));
         EXPECT_FALSE(s.kernelRttSeen);
       }},
      {"only a stages text: empty lists, zero counters, 0 carriers from the missing carriers key",
       Json{{"live", true}, {"stages", connectStages(1200, -1, 600001).dump()}},
       [](const DraxoQualitySample& s) {
         EXPECT_TRUE(s.rttMs.empty());
         EXPECT_EQ(s.rxBytes, 0);
         EXPECT_EQ(s.carriers, 0);
         EXPECT_EQ(s.stages, (std::map<std::string, std::int64_t>{{"first_byte_ms", 1200}}))
             << "-1 (not reached) and 600001 are dropped";
       }},
      {"no stages text: the metrics' connect object stands in; a real stage time is dropped",
       [] {
         Json doc = metrics(Json::array());
         Json connect = connectStages(300, 12, 40);
         connect["first_flow_ms"] = 12.5;
         doc["connect"] = connect;
         return reply(doc);
       }(),
       [](const DraxoQualitySample& s) {
         EXPECT_EQ(s.stages, (std::map<std::string, std::int64_t>{{"first_byte_ms", 300}, {"first_dns_ms", 12}}));
       }},
      {"carriers 5000 reads as 1024", reply(metrics(Json::array()), std::nullopt, Json{{"carriers", 5000}}),
       [](const DraxoQualitySample& s) { EXPECT_EQ(s.carriers, 1024); }},
      {"carriers -3 reads as 0", reply(metrics(Json::array()), std::nullopt, Json{{"carriers", -3}}),
       [](const DraxoQualitySample& s) { EXPECT_EQ(s.carriers, 0); }},
      {"carriers as a text falls back to the round trips found",
       reply(metrics(Json::array(), pool({poolCarrier(0, 40, 40), poolCarrier(1, 45, 0), poolCarrier(2, 0, 0)})),
             std::nullopt, Json{{"carriers", "7"}}),
       [](const DraxoQualitySample& s) { EXPECT_EQ(s.carriers, 2); }},
      {"protocol 2 counters add to the protocol 1 ones",
       [] {
         Json doc = metrics(Json::array({session(100, 50)}), pool({poolCarrier(0, 30, 30)}, 1, 10, 2), 4);
         doc["draxo2"] = Json{{"retransmits", 6},
                              {"carrier_losses", 3},
                              {"carriers", Json::array({Json{{"srtt_ms", 80}, {"rttvar_ms", 0}, {"received", 900},
                                                             {"sent", 90}, {"stalls", 2}, {"stalled_ms", 700}},
                                                        Json{{"srtt_ms", 0}, {"rttvar_ms", 5}}, Json("junk")})}};
         return reply(doc, std::nullopt, Json{{"battery_opt_on", true}, {"tunnel_generation", "t-2"}});
       }(),
       [](const DraxoQualitySample& s) {
         EXPECT_EQ(s.rttMs, (std::vector<std::int64_t>{30, 80}));
         EXPECT_EQ(s.jitterMs, (std::vector<std::int64_t>{0, 0, 5}));
         EXPECT_EQ(s.retransmits, 10);
         EXPECT_EQ(s.rehomedFlows, 5);
         EXPECT_EQ(s.rxBytes, 1000);
         EXPECT_EQ(s.txBytes, 140);
         EXPECT_EQ(s.stallCount, 3);
         EXPECT_EQ(s.longestStallMs, 700);
         EXPECT_EQ(s.batteryOptOn, true);
         EXPECT_EQ(s.tunnelGeneration, "t-2");
       }},
      {"wrong types read as absent or 0; a real count rounds half away from zero",
       reply(metrics(Json::array({Json{{"wire_received_bytes", 2.5}, {"wire_sent_bytes", -4}},
                                  Json{{"wire_received_bytes", "9"}}, Json(7)})),
             std::nullopt,
             Json{{"live", "no"}, {"link_drops", 1.5}, {"last_error", nullptr}, {"tunnel_generation", 5},
                  {"battery_opt_on", "yes"}}),
       [](const DraxoQualitySample& s) {
         EXPECT_TRUE(s.live) << "only false itself means not live";
         EXPECT_EQ(s.rxBytes, 3);
         EXPECT_EQ(s.txBytes, 0);
         EXPECT_EQ(s.linkDrops, 2);
         EXPECT_FALSE(s.lastErrorCode);
         EXPECT_FALSE(s.tunnelGeneration);
         EXPECT_FALSE(s.batteryOptOn);
       }},
      {"more than 64 round trips keep the first 64",
       [] {
         std::vector<Json> carriers;
         for (int i = 1; i <= 70; ++i) carriers.push_back(poolCarrier(i, i, i + 1));
         return reply(metrics(Json::array(), pool(carriers)), std::nullopt, Json{{"carriers", 70}});
       }(),
       [](const DraxoQualitySample& s) {
         ASSERT_EQ(s.rttMs.size(), 64u);
         EXPECT_EQ(s.rttMs.front(), 1);
         EXPECT_EQ(s.rttMs.back(), 64);
         EXPECT_EQ(s.jitterMs.size(), 64u);
       }},
  };
  const time::WallTime at = time::WallTime{} + 5s;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DraxoQualitySample> sample = sampleOf(c.reply, at);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->at, at);
    c.check(*sample);
  }
}

TEST(DraxoQualitySampleTest, RepliesWithoutADocumentOrUnreadableGiveNoSample) {
  const std::string bigMetrics = Json{{"pad", std::string(DraxoQualitySample::kMaxDocumentChars, 'x')}}.dump();
  const std::vector<std::pair<const char*, Json>> replies = {
      {"null", Json(nullptr)},
      {"an empty text", Json("")},
      {"a list", Json("[1,2]")},
      {"broken JSON", Json("{\"live\":")},
      {"the core without a tunnel", Json(R"({"live":false})")},
      {"a metrics text that is no JSON", Json(Json{{"live", true}, {"metrics", "{oops"}}.dump())},
      {"a metrics text over its bound", Json(Json{{"live", true}, {"metrics", bigMetrics}}.dump())},
      {"a whole reply over its bound", Json(std::string(DraxoQualitySample::kMaxReplyChars + 1, ' '))},
  };
  for (const auto& [name, raw] : replies) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DraxoQualitySample::parse(decodeDraxoQualityReply(raw), time::WallTime{}));
  }
  // A last error of another type, or an error number past 64 bits, makes the reply unreadable.
  EXPECT_THROW(sampleOf(reply(metrics(Json::array()), std::nullopt, Json{{"last_error", 5}})), DraxoQualityReplyError);
  EXPECT_THROW(sampleOf(reply(metrics(Json::array()), std::nullopt,
                              Json{{"last_error", "draxo error 99999999999999999999"}})),
               DraxoQualityReplyError);
  EXPECT_FALSE(DraxoQualitySample::parseText(Json{{"metrics", "{}"}, {"last_error", true}}.dump(), time::WallTime{}));
  // An object reply (not a text) is taken as it is.
  EXPECT_TRUE(DraxoQualitySample::parse(reply(metrics(Json::array())), time::WallTime{}));
}

TEST(DraxoQualitySampleTest, ARestartNeedsTwoDifferentTunnelGenerations) {
  DraxoQualitySample a;
  DraxoQualitySample b;
  b.rxBytes = 0;
  a.rxBytes = 100;
  EXPECT_FALSE(b.restartedSince(a)) << "no generations, even though the counters fell";
  a.tunnelGeneration = "g1";
  EXPECT_FALSE(b.restartedSince(a));
  b.tunnelGeneration = "g1";
  EXPECT_FALSE(b.restartedSince(a));
  b.tunnelGeneration = "g2";
  EXPECT_TRUE(b.restartedSince(a));
}

TEST(DraxoQualitySampleTest, LastErrorTextsMapToShortCodes) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {"  ", std::nullopt},
      {" NONE ", std::nullopt},
      {"Unknown", std::nullopt},
      {"DRAXO ERROR 12: session idle", "idle_timeout"},
      {"draxo error 0", "server_close"},
      {"draxo error 14", "server_close"},
      {"draxo error 5 access", "auth"},
      {"draxo error 7", "limit_exceeded"},
      {"draxo error 9: reset", "network"},
      {"protocol_3 refused", "other"},
      {"carrier: protocol_x then draxo error 4", "auth"},
      {"connection reset by peer", "network"},
      {"limit exceeded for device", "limit_exceeded"},
      {"idle timeout", "idle_timeout"},
      {"not authorized", "auth"},
      {"access revoked", "auth"},
      {"server draining", "server_close"},
      {"draxo_retry_network:closed", "server_close"},
      {"draxo_retry_network:dial", "network"},
      {"unexpected EOF", "server_close"},
      {"i/o timeout", "network"},
      {"something odd", "other"},
  };
  for (const auto& [text, code] : cases) {
    SCOPED_TRACE(text.value_or("(null)"));
    EXPECT_EQ(draxoLastErrorCode(text ? std::optional<std::string_view>(*text) : std::nullopt), code);
  }
}

TEST(DraxoQualitySampleTest, PercentileIsNearestRank) {
  using tunnel_quality::percentile;
  EXPECT_EQ(percentile({30, 10, 20}, 50), 20);
  EXPECT_EQ(percentile({30, 10, 20}, 95), 30);
  EXPECT_EQ(percentile({30, 10, 20}, 0), 10);
  for (const double p : {0.0, 50.0, 95.0, 100.0}) EXPECT_EQ(percentile({7}, p), 7);
  EXPECT_FALSE(percentile({}, 50));
}

// A sample of one tunnel generation with the counters the window reads.
DraxoQualitySample counters(int second, std::int64_t rx, std::int64_t tx, std::int64_t stalls = 0,
                            std::int64_t retrans = 0, std::int64_t carriers = 2, const char* generation = "g1") {
  DraxoQualitySample s;
  s.at = time::WallTime{} + std::chrono::seconds(second);
  s.tunnelGeneration = generation;
  s.rxBytes = rx;
  s.txBytes = tx;
  s.stallCount = stalls;
  s.retransmits = retrans;
  s.carriers = carriers;
  return s;
}

TEST(DraxoQualitySampleTest, WindowPropertiesSumTheStepsInReportOrder) {
  const DraxoQualitySample base = counters(0, 0, 0);
  DraxoQualitySample first = counters(60, 100000, 100000, 1, 20);
  first.rttMs = {40, 60};
  first.jitterMs = {4, 6};
  first.stallMaxMs = 900;
  DraxoQualitySample second = counters(125, 600000, 300000, 1, 50);
  second.rttMs = {50};
  second.jitterMs = {5};
  second.longestStallMs = 1200;
  second.linkDrops = 2;
  second.kernelRttSeen = true;
  second.kernelRetrans = 14480;
  const Json props = qualityWindowProps(base, /*final=*/true, {first, second});
  std::vector<std::string> keys;
  for (const auto& [key, value] : props.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rtt_p50_ms", "rtt_p95_ms", "jitter_ms", "retrans_pct", "loss_pct",
                                            "stalls", "stall_max_ms", "link_drops", "carriers", "rx_bytes",
                                            "tx_bytes", "window_sec", "final"}));
  EXPECT_EQ(props["rtt_p50_ms"], 50);
  EXPECT_EQ(props["rtt_p95_ms"], 60);
  EXPECT_EQ(props["jitter_ms"], 5);
  // 900000 bytes / 1400 = 642.86 packets; 50 retransmissions.
  EXPECT_DOUBLE_EQ(props["retrans_pct"].get<double>(), 7.78);
  // 14480 of 300000 bytes sent.
  EXPECT_DOUBLE_EQ(props["loss_pct"].get<double>(), 4.83);
  EXPECT_EQ(props["stalls"], 1);
  EXPECT_EQ(props["stall_max_ms"], 1200);
  EXPECT_EQ(props["link_drops"], 2);
  EXPECT_EQ(props["carriers"], 2);
  EXPECT_EQ(props["rx_bytes"], 524288 * 2) << "600000 rounds to 1 MiB";
  EXPECT_EQ(props["tx_bytes"], 0) << "300000 rounds to 0";
  EXPECT_EQ(props["window_sec"], 125);
  EXPECT_EQ(props["final"], true);

  const Json periodic = qualityWindowProps(base, false, {first, second});
  EXPECT_FALSE(periodic.contains("rx_bytes"));
  EXPECT_EQ(periodic["final"], false);

  const Json empty = qualityWindowProps(counters(30, 5, 5, 0, 0, 3), false, {});
  EXPECT_EQ(empty, (Json{{"stalls", 0}, {"stall_max_ms", 0}, {"link_drops", 0}, {"carriers", 3},
                         {"window_sec", 0}, {"final", false}}));
}

TEST(DraxoQualitySampleTest, CountersThatFellOrARestartChangeWhatTheWindowReports) {
  const DraxoQualitySample base = counters(0, 0, 0);
  // Small windows: no retransmission share under 140000 bytes.
  EXPECT_FALSE(qualityWindowProps(base, true, {counters(60, 100000, 39999, 0, 9)}).contains("retrans_pct"));
  EXPECT_TRUE(qualityWindowProps(base, true, {counters(60, 100000, 40000, 0, 9)}).contains("retrans_pct"));

  // Received bytes that fell within one generation: nothing comparable is reported.
  DraxoQualitySample up = counters(60, 800000, 400000, 0, 3);
  up.kernelRttSeen = true;
  const Json fell = qualityWindowProps(base, true, {up, counters(120, 700000, 900000, 0, 9)});
  for (const char* key : {"retrans_pct", "loss_pct", "rx_bytes", "tx_bytes"}) EXPECT_FALSE(fell.contains(key)) << key;

  // A restart counts the new tunnel's own counters; the stall maximum of the new one counts.
  DraxoQualitySample restarted = counters(120, 300000, 1000, 2, 0, 2, "g2");
  restarted.stallMaxMs = 400;
  const Json afterRestart = qualityWindowProps(base, true, {counters(60, 800000, 1000), restarted});
  EXPECT_EQ(afterRestart["rx_bytes"], 1048576) << "800000 + 300000 bytes";
  EXPECT_EQ(afterRestart["stalls"], 2);
  EXPECT_EQ(afterRestart["stall_max_ms"], 400);

  // A carrier count that changed from a non-zero one, or rehomed flows that rose, also lose it.
  EXPECT_FALSE(qualityWindowProps(base, true, {counters(60, 10, 10), counters(120, 20, 20, 0, 0, 1)}).contains("rx_bytes"));
  DraxoQualitySample rehomed = counters(120, 20, 20);
  rehomed.rehomedFlows = 1;
  EXPECT_FALSE(qualityWindowProps(base, true, {counters(60, 10, 10), rehomed}).contains("rx_bytes"));
}

TEST(DraxoQualitySampleTest, BytesRoundToTheNearestMiB) {
  EXPECT_EQ(roundToMiB(524287), 0);
  EXPECT_EQ(roundToMiB(524288), 1048576);
  EXPECT_EQ(roundToMiB(3 * 1048576 + 100), 3 * 1048576);
  EXPECT_EQ(roundToMiB(0), 0);
}

}  // namespace
}  // namespace korvel::app
