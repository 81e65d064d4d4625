/*
 * Turns the pool's health figures into JSON: the pool-wide totals first, then an array with one
 * nested object per carrier, built by the carrier's own toJson().
 */
#include "native/draxo/stages/metrics/pool_health_snapshot.h"

namespace korvel::core::stages {

// Values are written as they stand, so a default-constructed carrier still yields its full set of
// keys, with zeros and false.
json::Json PoolCarrierHealth::toJson() const {
  json::Json out = json::Json::object();
  out["slot"] = slot;
  out["stalled"] = stalled;
  out["stalls"] = stalls;
  out["stall_ms"] = stallMs;
  out["stall_max_ms"] = stallMaxMs;
  out["rtt_ms"] = rttMs;
  out["srtt_ms"] = srttMs;
  out["ping_wait_ms"] = pingWaitMs;
  out["kernel_retrans"] = kernelRetrans;
  out["kernel_rto_episodes"] = kernelRTOEpisodes;
  out["kernel_backoff"] = kernelBackoff;
  out["kernel_inflight"] = kernelInflight;
  out["kernel_rtt_ms"] = kernelRTTMs;
  out["kernel_rto_ms"] = kernelRTOMs;
  return out;
}

json::Json PoolHealthSnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["stall_count"] = stallCount;
  out["stall_total_ms"] = stallTotalMs;
  out["stall_max_ms"] = stallMaxMs;
  out["rehomed_flows"] = rehomedFlows;
  out["hedged_dns"] = hedgedDNS;
  out["hedge_wins"] = hedgeWins;
  // Carriers keep their vector order, and an empty vector still writes "carriers" as [].
  json::Json list = json::Json::array();
  for (const PoolCarrierHealth& carrier : carriers) list.push_back(carrier.toJson());
  out["carriers"] = std::move(list);
  return out;
}

}  // namespace korvel::core::stages
