#include "native/draxo/core/session/session_stats.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/json/writer.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/session/session_health.h"

namespace korvel::core::draxo {
namespace {

std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

SessionStats Session::Stats() const {
  SessionStats stats;
  std::lock_guard lock(mu);
  stats.Features = limits.Features;
  stats.CreditOutstanding = recvLimit - std::min(consumed, recvLimit);
  // The guard takes its own lock, after the session's.
  stats.GuardEngaged = guard && guard->Engaged();
  stats.Flows = flows.size();
  stats.DataQueue = data.size();
  stats.ControlQueue = controls.size();
  stats.OverflowQueue = overflow.size();
  stats.PendingCredits = creditPending > creditSent ? 1 : 0;
  for (const auto& [id, flow] : flows) {
    if (!flow->terminal && flow->creditPending > flow->creditSent) ++stats.PendingCredits;
  }
  stats.ReservedSent = sent;
  stats.WireSent = wireSent;
  stats.WireReceived = wireReceived;
  stats.Received = received;
  const SessionHealth health = healthLocked(rt.now(), rt.clock().wallNow());
  stats.RXIdleMillis = wholeMillis(health.RXIdle);
  stats.WriteStallMillis = wholeMillis(health.WriteStall);
  stats.PingPending = pingPending;
  stats.PingSent = pingToken != 0 && pingAt != time::MonoTime{};
  stats.RTTMillis = wholeMillis(rttLast);
  stats.SmoothedRTTMillis = wholeMillis(rttSmooth);
  stats.PingWaitMillis = wholeMillis(health.PingWait);
  stats.Probes = probes;
  stats.Pongs = pongs;
  return stats;
}

json::Json SessionStats::toJson() const {
  auto key = [](std::string_view name) { return std::string(name); };
  json::Json out = json::Json::object();
  if (!Features.empty()) out[key(kStatFeatures)] = Features;
  if (CreditOutstanding != 0) out[key(kStatCreditOutstanding)] = CreditOutstanding;
  if (GuardEngaged) out[key(kStatGuardEngaged)] = true;
  out[key(kStatFlows)] = Flows;
  out[key(kStatDataQueue)] = DataQueue;
  out[key(kStatControlQueue)] = ControlQueue;
  out[key(kStatOverflowQueue)] = OverflowQueue;
  out[key(kStatPendingCredits)] = PendingCredits;
  out[key(kStatReservedSent)] = ReservedSent;
  out[key(kStatWireSent)] = WireSent;
  out[key(kStatWireReceived)] = WireReceived;
  out[key(kStatReceived)] = Received;
  out[key(kStatRXIdle)] = RXIdleMillis;
  out[key(kStatWriteStall)] = WriteStallMillis;
  out[key(kStatPingPending)] = PingPending;
  out[key(kStatPingSent)] = PingSent;
  out[key(kStatRTT)] = RTTMillis;
  out[key(kStatSmoothedRTT)] = SmoothedRTTMillis;
  out[key(kStatPingWait)] = PingWaitMillis;
  out[key(kStatProbes)] = Probes;
  out[key(kStatPongs)] = Pongs;
  return out;
}

std::string SessionStats::marshalJSON() const {
  // Feature names come from a selection that passed the strict reader, so they are UTF-8;
  // anything else would be written with replacement characters rather than fail.
  auto text = json::writeCompact(toJson(), json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

}  // namespace korvel::core::draxo
