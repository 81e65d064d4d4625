#include "native/draxo/stages/metrics/draxo2_stats.h"

#include <cmath>

namespace korvel::core::stages {
namespace {

void putNonZero(json::Json& out, const char* key, std::uint64_t value) {
  if (value != 0) out[key] = value;
}

void putTrue(json::Json& out, const char* key, bool value) {
  if (value) out[key] = true;
}

}  // namespace

json::Json Draxo2CarrierStats::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["name"] = name;
  out["state"] = state;
  out["srtt_ms"] = srttMs;
  out["min_rtt_ms"] = minRTTMs;
  out["rttvar_ms"] = rttvarMs;
  out["cwnd"] = cwnd;
  out["inflight"] = inflight;
  out["queued"] = queued;
  out["rate_kbps"] = rateKbps;
  out["sent"] = sent;
  out["received"] = received;
  out["timeouts"] = timeouts;
  out["stalls"] = stalls;
  out["stalled_ms"] = stalledMs;
  out["stalled_for_ms"] = stalledForMs;
  out["expired_dgrams"] = expiredDgrams;
  out["writer_drops"] = writerDrops;
  out["age_s"] = ageS;
  putTrue(out, "draining", draining);
  if (!role.empty()) out["role"] = role;
  return out;
}

json::Json Draxo2Stats::toJson() const {
  json::Json out = json::Json::object();
  out["protocol"] = protocol;
  out["session"] = session;
  json::Json list = json::Json::array();
  for (const Draxo2CarrierStats& carrier : carriers) list.push_back(carrier.toJson());
  out["carriers"] = std::move(list);
  out["streams"] = streams;
  out["assocs"] = assocs;
  out["send_held"] = sendHeld;
  out["recv_held"] = recvHeld;
  out["budget"] = budget;
  out["retransmits"] = retransmits;
  out["spurious"] = spurious;
  out["dup_chunks"] = dupChunks;
  putNonZero(out, "lost_chunks", lostChunks);
  putNonZero(out, "recovery_copies", recoveryCopies);
  putNonZero(out, "credit_probes", creditProbes);
  putNonZero(out, "credit_violations", creditViolations);
  putTrue(out, "credit", credit);
  out["resumes"] = resumes;
  out["dup_datagrams"] = dupDatagrams;
  out["dup_dropped"] = dupDropped;
  out["dup_skipped"] = dupSkipped;
  out["hedged_chunks"] = hedgedChunks;
  // A share computed over nothing (0/0) has no JSON form: it reads as 0.
  out["hedged_pct"] = std::isfinite(hedgedPct) ? hedgedPct : 0.0;
  out["carrier_joins"] = carrierJoins;
  out["carrier_losses"] = carrierLosses;
  out["opens"] = opens;
  out["open_errors"] = openErrors;
  putNonZero(out, "blackouts", blackouts);
  putNonZero(out, "standby_fires", standbyFires);
  putNonZero(out, "standby_activations", standbyActivations);
  out["max_flows"] = maxFlows;
  out["evicted"] = evicted;
  putNonZero(out, "evicted_done", evictedDone);
  putNonZero(out, "evicted_half_closed", evictedHalfClosed);
  putNonZero(out, "evicted_udp_idle", evictedUDPIdle);
  putNonZero(out, "evicted_open_idle", evictedOpenIdle);
  out["retired"] = retired;
  out["limit_refused"] = limitRefused;
  putTrue(out, "parked", parked);
  putNonZero(out, "parks", parks);
  putNonZero(out, "parked_silences", parkedSilences);
  return out;
}

}  // namespace korvel::core::stages
