/*
 * Writes a fixed-shape object in which only the configured reserve varies: the enabled flag is
 * false and the named counters are zero.
 */
#include "native/draxo/stages/metrics/tcp_policy_snapshot.h"

#include <string_view>

namespace korvel::core::stages {
namespace {

// Array order is output order, so inserting or moving a name changes the JSON as well.
constexpr std::string_view kZeroCounters[] = {
    "growth_used",      "growth_limit",     "grants",           "blocked",          "rx_bytes",
    "tx_bytes",         "flows_rx_at_base", "flows_tx_at_base", "active_flows",     "tx_reclaims",
    "tx_reclaimed",     "staging_reserved", "output_owned_bytes", "output_owned_peak", "output_reserved",
    "output_queue_rejected"};

}  // namespace

json::Json TcpPolicySnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["enabled"] = false;
  // The explicit 64-bit type makes these unsigned integers, the same type as the reserve below.
  for (std::string_view key : kZeroCounters) out[std::string(key)] = std::uint64_t{0};
  out["configured_output_fixed"] = configuredOutputFixed;
  return out;
}

TcpPolicySnapshot tcpPolicySnapshot(std::uint64_t fixedReserve) { return {.configuredOutputFixed = fixedReserve}; }

}  // namespace korvel::core::stages
