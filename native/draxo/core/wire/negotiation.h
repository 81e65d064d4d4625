#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/json/json.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo {

inline constexpr std::string_view kProtocolName = "korvel-draxo";
inline constexpr std::uint32_t kProtocolMajor = 1;

// Feature names this system knows; a peer may list others.
inline constexpr std::string_view kFeatureTCP = "tcp";
inline constexpr std::string_view kFeatureUDP = "udp";
inline constexpr std::string_view kFeatureIPv6 = "ipv6";
inline constexpr std::string_view kFeatureRoutedICMP = "routed-icmp";
inline constexpr std::string_view kFeatureExitHint = "exit-hint-v1";
inline constexpr std::string_view kFeatureCarrierResume = "carrier-resume-v1";
inline constexpr std::string_view kFeatureInitialCredit64K = "initial-credit-64k";

inline constexpr std::uint32_t defaultMaxFlows = 1024;
// The windows a client offers: the most its session window may grow to (it starts smaller,
// see the session), a flow's first window, and the most a flow's window may grow to. The
// receiver sizes its windows between these to the path (the session's window tuning).
inline constexpr std::uint32_t defaultConnectionWindow = 64 * 1024 * 1024;
inline constexpr std::uint32_t defaultStreamWindow = 4 * 1024 * 1024;
inline constexpr std::uint32_t defaultMaxStreamWindow = 32 * 1024 * 1024;

// One side's limits of a protocol 1 session: the client's offer in its Hello, the node's
// selection in its Settings. The JSON keys are those of the wire document.
struct Limits {
  std::string ResumeID;                       // "resume_id": 32 lower-case hex digits, or empty
  std::int64_t RoutingRevision = 0;           // "routing_revision"; the wire carries 0 to 4294967295
  std::string Protocol;                       // "protocol": always "korvel-draxo"
  std::uint32_t Major = 0;                    // "major": always 1
  std::uint32_t Minor = 0;                    // "minor": never checked
  std::vector<std::string> Features;          // "features"
  std::vector<std::string> RequiredFeatures;  // "required_features"
  std::uint32_t MaxPayload = 0;               // "max_payload"
  std::uint32_t MaxTCPData = 0;               // "max_tcp_data"
  std::uint32_t MaxDatagram = 0;              // "max_datagram"
  std::uint32_t MaxFlows = 0;                 // "max_flows"
  std::uint32_t ConnectionWindow = 0;         // "connection_window"
  std::uint32_t StreamWindow = 0;             // "stream_window"
  std::uint32_t MaxStreamWindow = 0;          // "max_stream_window"
  std::string SessionID;                      // "session_id": only in a selection
  std::uint32_t UDPIdleMS = 0;                // "udp_idle_ms"
  std::uint32_t IdlePingMS = 0;               // "idle_ping_ms"

  // The checks of the values, for a node's selection (`settings`) or an offer. Failures
  // are the codes ProtocolError, VersionUnsupported and FeatureUnsupported.
  runtime::Error Validate(bool settings) const;

  // The wire document: keys in the order above, empty optional members left out.
  json::Json toJson() const;
  std::string marshalJSON() const;

  bool operator==(const Limits&) const = default;
};

// The client's default offer (a fresh copy).
Limits DefaultLimits();

// Fills `dst` from a document already read by the strict rules: members of the wrong type
// fail (the others are still filled), null members and unknown keys are skipped. Keys match
// exactly.
runtime::Error decodeJson(const json::Json& document, Limits& dst);

// Reads the document of a Settings frame: the strict rules, every member a selection must
// have (present and not null, else ErrProtocol), and Validate as a selection.
runtime::Result<Limits> parseLimits(crypto::ByteView data);

// The client's check that the node's selection fits the offer it sent.
runtime::Error validateSelected(const Limits& hello, const Limits& settings);

bool contains(const std::vector<std::string>& list, std::string_view name);
// At most 16 names, each 1 to 32 of a-z, 0-9 and "-", none twice.
bool validFeatures(const std::vector<std::string>& features);

}  // namespace korvel::core::draxo
