/*
 * Assembles one JSON object from values the caller has already collected, leaving nested snapshots
 * to their own toJson(), and serializes that object compactly for the text form. Members appear in
 * the order they are assigned, so moving an assignment changes the output.
 */
#include "native/draxo/stages/metrics/metrics_document.h"

#include "lib/json/writer.h"

namespace korvel::core::stages {

json::Json metricsDocument(const MetricsInputs& in) {
  json::Json out = json::Json::object();
  // An engaged but empty vector gives [], while an absent one gives null.
  if (in.sessions) {
    json::Json sessions = json::Json::array();
    for (const draxo::SessionStats& session : *in.sessions) sessions.push_back(session.toJson());
    out["sessions"] = std::move(sessions);
  } else {
    out["sessions"] = nullptr;
  }
  out["adapter"] = in.adapter;
  out["transport"] = in.transport.toJson();
  out["adapter_diagnostics"] = in.adapterDiagnostics;
  out["tcp_policy"] = in.tcpPolicy.toJson();
  out["memory"] = in.memory.toJson();
  if (in.pool) {
    // The input is const, so the counters are replaced in a copy: 50 in the pool and 7 in the
    // tunnel writes 7.
    PoolHealthSnapshot pool = *in.pool;
    pool.hedgedDNS = in.tunnelHedgedDNS;
    pool.hedgeWins = in.tunnelHedgeWins;
    out["pool"] = pool.toJson();
  }
  if (in.connect) out["connect"] = in.connect->toJson();
  if (in.batterySaver) out["battery_saver"] = *in.batterySaver;
  return out;
}

std::string metricsText(const MetricsInputs& in) {
  // Texts from the pools and sessions may carry anything: invalid UTF-8 becomes U+FFFD.
  return json::writeCompact(metricsDocument(in), json::Utf8Policy::ReplaceInvalid).value();
}

}  // namespace korvel::core::stages
