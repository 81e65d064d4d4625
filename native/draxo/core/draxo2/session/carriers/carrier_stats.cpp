/*
 * Turns one statistics record into a JSON object, copying the values as they are, with units
 * already converted by whoever filled the record.
 */
#include "native/draxo/core/draxo2/session/carrier_stats.h"

namespace korvel::core::draxo2 {

json::Json toJson(const CarrierStats& st) {
  json::Json o = json::Json::object();
  o["id"] = st.id;
  o["name"] = st.name;
  o["state"] = st.state;
  o["srtt_ms"] = st.srtt_ms;
  o["min_rtt_ms"] = st.min_rtt_ms;
  o["rttvar_ms"] = st.rttvar_ms;
  o["cwnd"] = st.cwnd;
  o["inflight"] = st.inflight;
  o["queued"] = st.queued;
  o["rate_kbps"] = st.rate_kbps;
  o["sent"] = st.sent;
  o["received"] = st.received;
  o["timeouts"] = st.timeouts;
  o["stalls"] = st.stalls;
  o["stalled_ms"] = st.stalled_ms;
  o["stalled_for_ms"] = st.stalled_for_ms;
  o["expired_dgrams"] = st.expired_dgrams;
  o["writer_drops"] = st.writer_drops;
  o["age_s"] = st.age_s;
  // A missing key stands for false, so readers must not expect it.
  if (st.draining) o["draining"] = true;
  // carrierStats sets a role only for standby carriers, so others have no such key.
  if (!st.role.empty()) o["role"] = st.role;
  return o;
}

}  // namespace korvel::core::draxo2
