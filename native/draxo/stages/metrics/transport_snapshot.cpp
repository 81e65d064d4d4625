/*
 * Copies failure counts and TCP counters into a plain value and renders that value as JSON. The
 * counters are read one after another with no lock here, so a snapshot taken under traffic can mix
 * slightly different moments. Reasons that never occurred are dropped, while the TCP numbers are
 * written even at 0.
 */
#include "native/draxo/stages/metrics/transport_snapshot.h"

namespace korvel::core::stages {
namespace {

json::Json reasonObject(const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
  json::Json out = json::Json::object();
  for (const auto& [name, count] : counts) out[name] = count;
  return out;
}

}  // namespace

json::Json TransportSnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["dial_tcp"] = reasonObject(DialTCP);
  out["dial_udp"] = reasonObject(DialUDP);
  out["tcp_forward_inflight_dropped"] = ForwardInFlightDropped;
  out["tcp_retransmits"] = Retransmits;
  out["tcp_rto_timeouts"] = RTOTimeouts;
  out["tcp_resets_sent"] = ResetsSent;
  out["tcp_resets_received"] = ResetsReceived;
  out["tcp_established_resets"] = EstablishedResets;
  out["tcp_live_endpoints_sampled"] = LiveEndpoints;
  out["tcp_live_endpoint_zero_window_events"] = LiveZeroWindowEvents;
  out["tcp_live_endpoint_want_zero_window_events"] = LiveWantZeroWindowEvents;
  return out;
}

TransportSnapshot transportSnapshot(const DialFailureCounters& dials, const netstack::StackCounters* stack) {
  TransportSnapshot snap;
  // The index is both the enum value and the position in dialReasonNames, so the enum and the name
  // table must keep the same order.
  for (std::size_t i = 0; i < kDialReasonCount; ++i) {
    const auto reason = static_cast<DialFailureReason>(i);
    // A zero count is false and adds nothing: with 3 TCP and 0 UDP failures for a reason, only
    // DialTCP gets a pair.
    if (const std::uint64_t n = dials.tcp(reason)) snap.DialTCP.emplace_back(dialReasonNames[i], n);
    if (const std::uint64_t n = dials.udp(reason)) snap.DialUDP.emplace_back(dialReasonNames[i], n);
  }
  if (stack) {
    snap.ForwardInFlightDropped = stack->tcp.forwardInFlightDropped.value();
    snap.Retransmits = stack->tcp.retransmits.value();
    snap.RTOTimeouts = stack->tcp.rtoTimeouts.value();
    snap.ResetsSent = stack->tcp.resetsSent.value();
    snap.ResetsReceived = stack->tcp.resetsReceived.value();
    snap.EstablishedResets = stack->tcp.establishedResets.value();
  }
  return snap;
}

}  // namespace korvel::core::stages
