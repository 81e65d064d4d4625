#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::core::draxo {

// The keys of a session's statistics object. The tunnel's metrics and whoever reads them
// match these texts exactly.
inline constexpr std::string_view kStatFeatures = "features";
inline constexpr std::string_view kStatCreditOutstanding = "credit_outstanding";
inline constexpr std::string_view kStatGuardEngaged = "guard_engaged";
inline constexpr std::string_view kStatFlows = "flows";
inline constexpr std::string_view kStatDataQueue = "data_queue";
inline constexpr std::string_view kStatControlQueue = "control_queue";
inline constexpr std::string_view kStatOverflowQueue = "overflow_queue";
inline constexpr std::string_view kStatPendingCredits = "pending_credits";
inline constexpr std::string_view kStatReservedSent = "reserved_sent_bytes";
inline constexpr std::string_view kStatWireSent = "wire_sent_bytes";
inline constexpr std::string_view kStatWireReceived = "wire_received_bytes";
inline constexpr std::string_view kStatReceived = "received_charge_bytes";
inline constexpr std::string_view kStatRXIdle = "rx_idle_ms";
inline constexpr std::string_view kStatWriteStall = "write_stall_ms";
inline constexpr std::string_view kStatPingPending = "ping_pending";
inline constexpr std::string_view kStatPingSent = "ping_sent";
inline constexpr std::string_view kStatRTT = "rtt_ms";
inline constexpr std::string_view kStatSmoothedRTT = "srtt_ms";
inline constexpr std::string_view kStatPingWait = "ping_wait_ms";
inline constexpr std::string_view kStatProbes = "probes";
inline constexpr std::string_view kStatPongs = "pongs";

// A session's figures for the tunnel's metrics: credit, queues, counters and the ping, a
// copy taken under the session's lock. Byte counts include the 16 header bytes per frame;
// millisecond figures are whole milliseconds, truncated.
struct SessionStats {
  // The selection's features; left out of the JSON when empty.
  std::vector<std::string> Features;
  // Receive credit granted to the node and not yet consumed; left out when 0.
  std::uint64_t CreditOutstanding = 0;
  // The queue guard holds the session's window down; left out when false (and without a
  // guard).
  bool GuardEngaged = false;
  std::size_t Flows = 0;
  // Frames waiting in the data (1024), control (8192) and overflow (8192) queues.
  std::size_t DataQueue = 0;
  std::size_t ControlQueue = 0;
  std::size_t OverflowQueue = 0;
  // Grants waiting to be written: the session's, and one per live flow.
  std::size_t PendingCredits = 0;
  // Send credit reserved by queued and written data frames.
  std::uint64_t ReservedSent = 0;
  std::uint64_t WireSent = 0;
  std::uint64_t WireReceived = 0;
  // Charges of the data frames received.
  std::uint64_t Received = 0;
  std::int64_t RXIdleMillis = 0;
  std::int64_t WriteStallMillis = 0;
  // A ping waits for the writer; the outstanding ping has been written.
  bool PingPending = false;
  bool PingSent = false;
  std::int64_t RTTMillis = 0;
  std::int64_t SmoothedRTTMillis = 0;
  std::int64_t PingWaitMillis = 0;
  std::uint64_t Probes = 0;
  std::uint64_t Pongs = 0;

  // The JSON object: keys in the order above, the three optional ones left out when empty.
  json::Json toJson() const;
  std::string marshalJSON() const;

  bool operator==(const SessionStats&) const = default;
};

}  // namespace korvel::core::draxo
