/*
 * Turns a statistics snapshot into a JSON object, with one nested object per carrier. Keys go in
 * by a fixed order, and the tests compare the whole text, so moving or renaming one here breaks
 * them. Plain figures appear even at 0, while rarer ones and the flags show up only when set.
 */
#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2 {

json::Json toJson(const Stats& st) {
  json::Json o = json::Json::object();
  // A counter that only matters when something happened is left out while it is 0.
  auto optional = [&o](const char* key, std::uint64_t v) {
    if (v != 0) o[key] = v;
  };
  o["protocol"] = st.Protocol;
  o["session"] = st.Session;
  json::Json carriers = json::Json::array();
  // The carrier overload of toJson builds each element; without carriers the key still holds an
  // empty array.
  for (const auto& c : st.Carriers) carriers.push_back(toJson(c));
  o["carriers"] = std::move(carriers);
  o["streams"] = st.Streams;
  o["assocs"] = st.Assocs;
  o["send_held"] = st.SendHeld;
  o["recv_held"] = st.RecvHeld;
  o["budget"] = st.Budget;
  o["retransmits"] = st.Retransmits;
  o["spurious"] = st.Spurious;
  o["dup_chunks"] = st.DupChunks;
  optional("lost_chunks", st.LostChunks);
  optional("recovery_copies", st.RecoveryCopies);
  optional("credit_probes", st.CreditProbes);
  optional("credit_violations", st.CreditViolations);
  if (st.Credit) o["credit"] = true;
  o["resumes"] = st.Resumes;
  o["dup_datagrams"] = st.DupDatagrams;
  o["dup_dropped"] = st.DupDropped;
  o["dup_skipped"] = st.DupSkipped;
  o["hedged_chunks"] = st.HedgedChunks;
  o["hedged_pct"] = st.HedgedPct;
  o["carrier_joins"] = st.Joins;
  o["carrier_losses"] = st.Losses;
  o["opens"] = st.Opens;
  o["open_errors"] = st.OpenErrors;
  optional("blackouts", st.Blackouts);
  optional("standby_fires", st.StandbyFires);
  optional("standby_activations", st.StandbyOn);
  o["max_flows"] = st.MaxFlows;
  o["evicted"] = st.Evicted;
  // The total above is written even at 0, its reasons are not: two idle datagram evictions give
  // evicted 2 and evicted_udp_idle 2, with the other three keys absent.
  optional("evicted_done", st.EvictedDone);
  optional("evicted_half_closed", st.EvictedHalfClosed);
  optional("evicted_udp_idle", st.EvictedUDPIdle);
  optional("evicted_open_idle", st.EvictedOpenIdle);
  o["retired"] = st.Retired;
  o["limit_refused"] = st.LimitRefused;
  if (st.Parked) o["parked"] = true;
  optional("parks", st.Parks);
  optional("parked_silences", st.ParkedSilences);
  return o;
}

}  // namespace korvel::core::draxo2
