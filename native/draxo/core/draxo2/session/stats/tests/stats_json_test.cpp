/*
 * Pins down the JSON form of the statistics without running a session: each test fills a Stats by
 * hand and converts it. Two tests compare the complete text, one for a quiet session and one with
 * the fields set, which fixes key names, order and number format. The third works on the object
 * itself and checks the optional keys one at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/json/writer.h"
#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2 {
namespace {

// Writes the object as compact text. If the writer fails, the check is recorded and an empty
// string returned, so the failed result is not dereferenced and the caller's comparison fails as
// well.
std::string text(const Stats& st) {
  auto out = json::writeCompact(toJson(st), json::Utf8Policy::RefuseInvalid);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : std::string();
}

TEST(StatsJson, QuietSessionLeavesOutTheOptionalKeys) {
  // The protocol name is not set here, so the expected DRAXO/2 comes from the default of Stats.
  Stats st;
  st.Session = "0badcafe";
  st.Budget = 8388608;
  st.MaxFlows = 8192;
  // Zero counters such as retransmits must still be present, and the share must print as 0.0
  // rather than 0. Keys like lost_chunks or credit must be missing altogether.
  EXPECT_EQ(text(st),
            R"({"protocol":"DRAXO/2","session":"0badcafe","carriers":[],"streams":0,"assocs":0,)"
            R"("send_held":0,"recv_held":0,"budget":8388608,"retransmits":0,"spurious":0,"dup_chunks":0,)"
            R"("resumes":0,"dup_datagrams":0,"dup_dropped":0,"dup_skipped":0,"hedged_chunks":0,)"
            R"("hedged_pct":0.0,"carrier_joins":0,"carrier_losses":0,"opens":0,"open_errors":0,)"
            R"("max_flows":8192,"evicted":0,"retired":0,"limit_refused":0})");
}

TEST(StatsJson, EveryFieldInOrder) {
  Stats st;
  st.Session = "01020304";
  // The carrier fields left unset are expected as 0. The role is set because it is written last
  // and the standby case is the one that shows it.
  CarrierStats c;
  c.id = 2;
  c.name = "v6";
  c.state = "suspect";
  c.role = "standby";
  st.Carriers = {c};
  // The counters run from 1 to 34 without a repeat, so two fields swapped in toJson would change
  // the text. A new counter should get a value of its own for the same reason.
  st.Streams = 1;
  st.Assocs = 2;
  st.SendHeld = 3;
  st.RecvHeld = 4;
  st.Budget = 5;
  st.Retransmits = 6;
  st.Spurious = 7;
  st.DupChunks = 8;
  st.LostChunks = 9;
  st.RecoveryCopies = 10;
  st.CreditProbes = 11;
  st.CreditViolations = 12;
  st.Credit = true;
  st.Resumes = 13;
  st.DupDatagrams = 14;
  st.DupDropped = 15;
  st.DupSkipped = 16;
  st.HedgedChunks = 17;
  // 1.5 has an exact binary form, so the expected text does not depend on rounding.
  st.HedgedPct = 1.5;
  st.Joins = 18;
  st.Losses = 19;
  st.Opens = 20;
  st.OpenErrors = 21;
  st.Blackouts = 22;
  st.StandbyFires = 23;
  st.StandbyOn = 24;
  st.MaxFlows = 25;
  st.Evicted = 26;
  st.EvictedDone = 27;
  st.EvictedHalfClosed = 28;
  st.EvictedUDPIdle = 29;
  st.EvictedOpenIdle = 30;
  st.Retired = 31;
  st.LimitRefused = 32;
  st.Parked = true;
  st.Parks = 33;
  st.ParkedSilences = 34;
  EXPECT_EQ(text(st),
            R"({"protocol":"DRAXO/2","session":"01020304","carriers":[{"id":2,"name":"v6","state":"suspect",)"
            R"("srtt_ms":0,"min_rtt_ms":0,"rttvar_ms":0,"cwnd":0,"inflight":0,"queued":0,"rate_kbps":0,)"
            R"("sent":0,"received":0,"timeouts":0,"stalls":0,"stalled_ms":0,"stalled_for_ms":0,)"
            R"("expired_dgrams":0,"writer_drops":0,"age_s":0,"role":"standby"}],)"
            R"("streams":1,"assocs":2,"send_held":3,"recv_held":4,"budget":5,"retransmits":6,"spurious":7,)"
            R"("dup_chunks":8,"lost_chunks":9,"recovery_copies":10,"credit_probes":11,"credit_violations":12,)"
            R"("credit":true,"resumes":13,"dup_datagrams":14,"dup_dropped":15,"dup_skipped":16,)"
            R"("hedged_chunks":17,"hedged_pct":1.5,"carrier_joins":18,"carrier_losses":19,"opens":20,)"
            R"("open_errors":21,"blackouts":22,"standby_fires":23,"standby_activations":24,"max_flows":25,)"
            R"("evicted":26,"evicted_done":27,"evicted_half_closed":28,"evicted_udp_idle":29,)"
            R"("evicted_open_idle":30,"retired":31,"limit_refused":32,"parked":true,"parks":33,)"
            R"("parked_silences":34})");
}

TEST(StatsJson, EachOptionalKeyAppearsOnItsOwn) {
  // One optional field set at a time: only its key is added to the quiet document.
  const struct {
    const char* key;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*set)(Stats&);
  } cases[] = {
      {"lost_chunks", [](Stats& s) { s.LostChunks = 1; }},
      {"recovery_copies", [](Stats& s) { s.RecoveryCopies = 1; }},
      {"credit_probes", [](Stats& s) { s.CreditProbes = 1; }},
      {"credit_violations", [](Stats& s) { s.CreditViolations = 1; }},
      {"credit", [](Stats& s) { s.Credit = true; }},
      {"blackouts", [](Stats& s) { s.Blackouts = 1; }},
      {"standby_fires", [](Stats& s) { s.StandbyFires = 1; }},
      {"standby_activations", [](Stats& s) { s.StandbyOn = 1; }},
      {"evicted_done", [](Stats& s) { s.EvictedDone = 1; }},
      {"evicted_half_closed", [](Stats& s) { s.EvictedHalfClosed = 1; }},
      {"evicted_udp_idle", [](Stats& s) { s.EvictedUDPIdle = 1; }},
      {"evicted_open_idle", [](Stats& s) { s.EvictedOpenIdle = 1; }},
      {"parked", [](Stats& s) { s.Parked = true; }},
      {"parks", [](Stats& s) { s.Parks = 1; }},
      {"parked_silences", [](Stats& s) { s.ParkedSilences = 1; }},
  };
  // The baseline is measured instead of written as a number, so adding a key that is always
  // present does not break this test.
  const std::size_t quiet = toJson(Stats{}).size();
  for (const auto& c : cases) {
    Stats st;
    // Each row starts from a fresh Stats, so a field set by an earlier row cannot add a second
    // key. The eviction reasons are set while the total stays 0, which shows that their keys
    // depend on their own value alone.
    c.set(st);
    const json::Json j = toJson(st);
    // The size shows that one key was added and the next check that it is the right one; either
    // alone would let a wrong key or an additional one through.
    EXPECT_EQ(j.size(), quiet + 1) << c.key;
    EXPECT_TRUE(j.contains(c.key)) << c.key;
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
