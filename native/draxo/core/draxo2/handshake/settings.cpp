#include "native/draxo/core/draxo2/handshake/settings.h"

#include <chrono>

#include "lib/text/excerpt.h"
#include "native/draxo/core/draxo2/handshake/bounds.h"
#include "native/draxo/core/draxo2/handshake/features.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/json_members.h"

namespace korvel::core::draxo2 {
namespace {

constexpr std::string_view kRecord = "settings";
constexpr std::uint32_t kLeastUDPIdleMS = 10000;
constexpr std::uint32_t kMostUDPIdleMS = 300000;
constexpr std::uint32_t kLeastIdleProbeMS = 1000;
constexpr std::uint32_t kMostIdleProbeMS = 120000;
constexpr std::uint32_t kMostSessionGraceMS = 300000;

template <class Value>
runtime::Error decodeIfPresent(const json::Json& document, std::string_view key, Value& out) {
  const auto found = document.find(key);
  if (found == document.end() || found->is_null()) return {};
  return draxo::decodeMember(*found, key, kRecord, out);
}

}  // namespace

runtime::Error settings::validate() const {
  if (Protocol != kProtocolName) return protocolErrorWith("settings protocol \"" + text::excerpt(Protocol) + "\"");
  if (Major != kProtocolMajor) return protocolErrorWith("settings major version " + std::to_string(Major));
  if (SessionState != kSessionNew && SessionState != kSessionJoined) {
    return protocolErrorWith("settings session_state \"" + text::excerpt(SessionState) + "\"");
  }
  if (!validHexID(SessionID)) return protocolErrorWith("settings session_id is not 32 lower-case hexadecimal digits");
  if (Generation == 0) return protocolErrorWith("settings generation 0");
  if (!validFeatureList(Features)) return protocolErrorWith("settings features: not a list of distinct feature names");
  if (auto err = outside(kRecord, "max_chunk", MaxChunk, kLeastChunk, draxo2::MaxChunk)) return err;
  if (auto err = outside(kRecord, "max_datagram", MaxDatagram, kLeastDatagram, draxo2::MaxDatagram)) return err;
  if (auto err = outside(kRecord, "stream_window", StreamWindow, kLeastWindow, kMostWindow)) return err;
  if (auto err = outside(kRecord, "connection_window", ConnectionWindow, StreamWindow, kMostWindow)) return err;
  if (auto err = outside(kRecord, "max_flows", MaxFlows, 1, maxWireFlows)) return err;
  if (auto err = outside(kRecord, "udp_idle_ms", UDPIdleMS, kLeastUDPIdleMS, kMostUDPIdleMS)) return err;
  if (auto err = outside(kRecord, "idle_probe_ms", IdleProbeMS, kLeastIdleProbeMS, kMostIdleProbeMS)) return err;
  if (auto err = outside(kRecord, "session_grace_ms", SessionGraceMS, 0, kMostSessionGraceMS)) return err;
  return {};
}

Limits settings::limits(std::uint32_t routingRevision) const {
  Limits out;
  if (Features) out.Features = *Features;
  out.MaxChunk = MaxChunk;
  out.MaxDatagram = MaxDatagram;
  out.StreamWindow = StreamWindow;
  out.ConnectionWindow = ConnectionWindow;
  out.MaxFlows = MaxFlows;
  out.UDPIdle = std::chrono::milliseconds(UDPIdleMS);
  out.IdleProbe = std::chrono::milliseconds(IdleProbeMS);
  out.RoutingRevision = routingRevision;
  return out;
}

runtime::Error decodeJson(const json::Json& document, settings& dst) {
  if (document.is_null()) return {};
  if (!document.is_object()) return draxo::recordTypeError(document, kRecord);
  const std::pair<std::string_view, std::string settings::*> texts[] = {
      {"protocol", &settings::Protocol},
      {"session_state", &settings::SessionState},
      {"session_id", &settings::SessionID},
  };
  const std::pair<std::string_view, std::uint32_t settings::*> numbers[] = {
      {"major", &settings::Major},
      {"minor", &settings::Minor},
      {"generation", &settings::Generation},
      {"carrier_id", &settings::CarrierID},
      {"max_chunk", &settings::MaxChunk},
      {"max_datagram", &settings::MaxDatagram},
      {"stream_window", &settings::StreamWindow},
      {"connection_window", &settings::ConnectionWindow},
      {"max_flows", &settings::MaxFlows},
      {"udp_idle_ms", &settings::UDPIdleMS},
      {"idle_probe_ms", &settings::IdleProbeMS},
      {"session_grace_ms", &settings::SessionGraceMS},
  };
  for (const auto& [key, member] : texts) {
    if (auto err = decodeIfPresent(document, key, dst.*member)) return err;
  }
  for (const auto& [key, member] : numbers) {
    if (auto err = decodeIfPresent(document, key, dst.*member)) return err;
  }
  const auto features = document.find("features");
  if (features != document.end() && !features->is_null()) {
    std::vector<std::string> names;
    if (auto err = draxo::decodeMember(*features, "features", kRecord, names)) return err;
    dst.Features = std::move(names);
  }
  return {};
}

}  // namespace korvel::core::draxo2
