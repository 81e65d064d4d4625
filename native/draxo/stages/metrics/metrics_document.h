#pragma once

// The tunnel's metrics document (the inner "metrics" object of the quality reply), built
// from values the tunnel collects at the moment of the request:
//
//   MetricsInputs in{.adapter = tunnel.pressureText(),
//                    .transport = transportSnapshot(dials, &stack.counters()),
//                    .tcpPolicy = tcpPolicySnapshot(fixedReserve),
//                    .memory = readRuntimeMemory()};
//   in.sessions = pool1.sessionStats();   // none without a protocol-1 carrier
//   std::string text = metricsText(in);
//
// Building it changes nothing in the tunnel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "native/draxo/core/session/session_stats.h"
#include "native/draxo/stages/connect/connect_stages.h"
#include "native/draxo/stages/metrics/pool_health_snapshot.h"
#include "native/draxo/stages/metrics/runtime_memory.h"
#include "native/draxo/stages/metrics/tcp_policy_snapshot.h"
#include "native/draxo/stages/metrics/transport_snapshot.h"

namespace korvel::core::stages {

struct MetricsInputs {
  // The protocol-1 sessions in pool order (the one inside a hybrid pool too); none without
  // a protocol-1 carrier ("sessions" is then null).
  std::optional<std::vector<draxo::SessionStats>> sessions;
  // The tunnel's pressure text.
  std::string adapter;
  TransportSnapshot transport;
  // The adapter diagnostic counters object.
  json::Json adapterDiagnostics = json::Json::object();
  TcpPolicySnapshot tcpPolicy;
  RuntimeMemorySnapshot memory;
  // Only with a protocol-1 pool. Its "hedged_dns" and "hedge_wins" are replaced by the
  // tunnel's own DNS hedge counters below.
  std::optional<PoolHealthSnapshot> pool;
  std::uint64_t tunnelHedgedDNS = 0;
  std::uint64_t tunnelHedgeWins = 0;
  // When the tunnel has connect stages.
  std::optional<ConnectStagesSnapshot> connect;
  // Only when the tunnel has a battery saver: its snapshot object.
  std::optional<json::Json> batterySaver;
};

// "sessions", "adapter", "transport", "adapter_diagnostics", "tcp_policy", "memory", then
// "pool", "connect" and "battery_saver" when present, in this order.
json::Json metricsDocument(const MetricsInputs& in);
std::string metricsText(const MetricsInputs& in);

}  // namespace korvel::core::stages
