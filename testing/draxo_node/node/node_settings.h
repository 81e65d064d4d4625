#pragma once

// What the test node is told before a client connects: which features and limits it
// selects, where its DNS service forwards to, and the faults it is to show. The test
// writes the file; the node reads it at the start of every channel.

#include "lib/json/json.h"
#include "lib/runtime/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing::draxo_node {

// A fault that strikes `afterMs` milliseconds after the session is established.
struct TimedFault {
  std::uint32_t afterMs = 0;
  std::uint16_t code = 0;         // the code sent (go-away, session error)
  std::uint32_t durationMs = 0;   // the go-away's delay; how long reads stall
  bool operator==(const TimedFault&) const = default;
};

// A fault of one protocol 2 carrier, named by the node's number for it (1 for the first
// carrier of a session, then in the order they joined).
struct CarrierFault {
  std::uint32_t carrier = 0;
  std::uint32_t afterBytes = 0;  // drop: close it once this many bytes of frames were read on it
  std::uint32_t delayMs = 0;     // delay: every frame the node writes on it leaves this much later
  bool operator==(const CarrierFault&) const = default;
};

struct NodeSettings {
  // Features the node is willing to select, in no particular order; it selects those the
  // client offers. "carrier-resume-v1" only with a broker.
  std::vector<std::string> features{"tcp",          "udp",
                                    "ipv6",         "routed-icmp",
                                    "exit-hint-v1", "initial-credit-64k",
                                    "carrier-resume-v1"};
  // Caps on the selected limits; 0 selects what the client offered.
  std::uint32_t maxPayload = 0;
  std::uint32_t maxTCPData = 0;
  std::uint32_t maxDatagram = 0;
  std::uint32_t maxFlows = 0;
  std::uint32_t connectionWindow = 0;
  std::uint32_t streamWindow = 0;
  std::uint32_t maxStreamWindow = 0;
  std::uint32_t udpIdleMs = 60000;
  std::uint32_t idlePingMs = 30000;
  // Where the DNS service forwards queries ("127.0.0.1:5353"); empty: DNS-service opens
  // are refused as unreachable.
  std::string resolver;
  std::uint32_t connectTimeoutMs = 5000;
  // The unix socket of the broker, one node process that serves every channel (and so
  // keeps sessions for resume); each subsystem process then only relays its channel's
  // bytes to it. Empty: every channel is served by its own subsystem process.
  std::string brokerSocket;

  // Faults.
  std::uint16_t handshakeErrorCode = 0;  // answer the Hello with a SessionError of this code
  std::uint16_t refuseOpensCode = 0;     // answer every open with an OpenErr of this code
  std::optional<TimedFault> goAway;      // GoAway(code, durationMs), then end after the delay
  std::optional<TimedFault> sessionError;  // SessionError(code), then end
  std::optional<TimedFault> stallReads;    // stop reading the carrier for durationMs (0: 30 s, then end)
  std::optional<TimedFault> kill;          // the channel dies without a word (the process, without a broker)
  // Protocol 2 ("korvel-draxo2" exec requests): a status from 1 up refuses the
  // carrier, the command exiting with it at once (75: no free session slot, 126: protocol
  // 2 not offered); 0 serves the carrier.
  std::uint8_t draxo2ExitStatus = 0;
  // The "korvel-draxo2" command writes back what it reads instead of serving protocol 2.
  bool draxo2Echo = false;
  // Protocol 2 features the node is willing to select; it selects those the client offers.
  std::vector<std::string> draxo2Features{"m4", "dgram-dup", "resume", "credit", "standby"};
  // Protocol 2 faults.
  std::optional<CarrierFault> draxo2DropCarrier;   // close that carrier after afterBytes
  std::optional<CarrierFault> draxo2DelayCarrier;  // hold that carrier's frames for delayMs
  std::uint32_t draxo2StallStream = 0;  // acknowledge this stream's chunks but never read them (0: none)
  bool draxo2ReorderChunks = false;     // send each pair of chunks of a stream in swapped order
  bool draxo2DuplicateDatagrams = false;  // send every datagram twice (on a second carrier when there is one)

  json::Json toJson() const;
  bool operator==(const NodeSettings&) const = default;
};

// The largest settings file the node reads.
inline constexpr std::size_t kMaxSettingsFile = 64 * 1024;

// Reads a settings document: strict JSON (no key twice, numbers unsigned 32-bit), members
// of the right type; absent members keep their defaults, unknown ones are refused.
runtime::Result<NodeSettings> parseNodeSettings(std::string_view text);
// Reads the file at `path`, at most kMaxSettingsFile bytes.
runtime::Result<NodeSettings> readNodeSettings(const std::string& path);
// The document's text.
std::string nodeSettingsText(const NodeSettings& settings);

}  // namespace korvel::testing::draxo_node
