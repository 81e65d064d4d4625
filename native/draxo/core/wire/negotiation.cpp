#include "native/draxo/core/wire/negotiation.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "lib/crypto/hex.h"
#include "lib/json/writer.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/json_members.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo {
namespace {

constexpr std::size_t kMaxFeatures = 16;
constexpr std::size_t kMaxFeatureName = 32;
constexpr std::size_t kSessionIdBytes = 16;
constexpr std::int64_t kMaxWireNumber = std::numeric_limits<std::uint32_t>::max();

// The members of the document in wire order, with when the writer leaves each out.
enum class Omit { never, whenEmpty };
using Member = std::variant<std::string Limits::*, std::int64_t Limits::*, std::uint32_t Limits::*,
                            std::vector<std::string> Limits::*>;
struct Field {
  std::string_view key;
  Member member;
  Omit omit;
};

const Field kFields[] = {
    {"resume_id", &Limits::ResumeID, Omit::whenEmpty},
    {"routing_revision", &Limits::RoutingRevision, Omit::whenEmpty},
    {"protocol", &Limits::Protocol, Omit::never},
    {"major", &Limits::Major, Omit::never},
    {"minor", &Limits::Minor, Omit::never},
    {"features", &Limits::Features, Omit::never},
    {"required_features", &Limits::RequiredFeatures, Omit::whenEmpty},
    {"max_payload", &Limits::MaxPayload, Omit::never},
    {"max_tcp_data", &Limits::MaxTCPData, Omit::never},
    {"max_datagram", &Limits::MaxDatagram, Omit::never},
    {"max_flows", &Limits::MaxFlows, Omit::never},
    {"connection_window", &Limits::ConnectionWindow, Omit::never},
    {"stream_window", &Limits::StreamWindow, Omit::never},
    {"max_stream_window", &Limits::MaxStreamWindow, Omit::never},
    {"session_id", &Limits::SessionID, Omit::whenEmpty},
    {"udp_idle_ms", &Limits::UDPIdleMS, Omit::whenEmpty},
    {"idle_ping_ms", &Limits::IdlePingMS, Omit::whenEmpty},
};

// The members a node's selection must carry, in the order they are checked.
constexpr std::string_view kRequiredSettingsKeys[] = {
    "protocol",          "major",        "minor",       "features",          "max_payload",
    "max_tcp_data",      "max_datagram", "max_flows",   "connection_window", "stream_window",
    "max_stream_window", "session_id",   "udp_idle_ms", "idle_ping_ms",
};

// 32 lower-case hexadecimal digits: 16 bytes in their canonical text.
bool isLowerHexId(const std::string& text) { return crypto::isLowerHex(text, 2 * kSessionIdBytes); }

bool isFeatureByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

runtime::Error protocolCode() { return ProtocolError.err(); }
runtime::Error featureCode() { return FeatureUnsupported.err(); }

runtime::Error checkBounds(const Limits& l) {
  if (l.RoutingRevision < 0 || l.RoutingRevision > kMaxWireNumber) {
    // The wire reader takes no number beyond 32 bits, so such a revision could never be
    // echoed back by the node: refuse it here, by name, before anything is sent.
    return codeErrorWithText(ProtocolError, ProtocolError.Error() + ": routing revision " +
                                                std::to_string(l.RoutingRevision) +
                                                " outside 0 to 4294967295");
  }
  if (l.MaxPayload < 4096 || l.MaxPayload > 65535) return protocolCode();
  if (l.MaxTCPData < 1024 || l.MaxTCPData > 16384 || l.MaxTCPData > l.MaxPayload) return protocolCode();
  if (l.MaxFlows < 1 || l.MaxFlows > 4096) return protocolCode();
  if (l.ConnectionWindow < 65536 || l.ConnectionWindow > 67108864) return protocolCode();
  if (l.StreamWindow < 65536 || l.StreamWindow > l.ConnectionWindow) return protocolCode();
  if (l.MaxStreamWindow < l.StreamWindow || l.MaxStreamWindow > l.ConnectionWindow) return protocolCode();
  return {};
}

}  // namespace

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool validFeatures(const std::vector<std::string>& features) {
  if (features.size() > kMaxFeatures) return false;
  std::set<std::string_view> seen;
  for (const std::string& name : features) {
    if (name.empty() || name.size() > kMaxFeatureName) return false;
    if (!std::all_of(name.begin(), name.end(), isFeatureByte)) return false;
    if (!seen.insert(name).second) return false;
  }
  return true;
}

Limits DefaultLimits() {
  Limits limits;
  limits.Protocol = std::string(kProtocolName);
  limits.Major = kProtocolMajor;
  limits.Minor = 0;
  limits.Features = {std::string(kFeatureTCP), std::string(kFeatureUDP), std::string(kFeatureIPv6),
                     std::string(kFeatureRoutedICMP), std::string(kFeatureExitHint)};
  limits.RequiredFeatures = {std::string(kFeatureTCP), std::string(kFeatureUDP), std::string(kFeatureIPv6)};
  limits.MaxPayload = 65535;
  limits.MaxTCPData = 16384;
  limits.MaxDatagram = 65507;
  limits.MaxFlows = defaultMaxFlows;
  limits.ConnectionWindow = defaultConnectionWindow;
  limits.StreamWindow = defaultStreamWindow;
  limits.MaxStreamWindow = defaultMaxStreamWindow;
  limits.UDPIdleMS = 60000;
  limits.IdlePingMS = 30000;
  return limits;
}

runtime::Error Limits::Validate(bool settings) const {
  if (!ResumeID.empty()) {
    if (!isLowerHexId(ResumeID)) return protocolCode();
    if (!contains(Features, kFeatureCarrierResume)) return protocolCode();
  }
  if (Protocol != kProtocolName) return protocolCode();
  if (Major != kProtocolMajor) return VersionUnsupported.err();
  if (!validFeatures(Features) || !validFeatures(RequiredFeatures)) return featureCode();
  if (!contains(Features, kFeatureTCP)) return featureCode();
  for (const std::string& name : RequiredFeatures) {
    if (!contains(Features, name)) return featureCode();
  }
  if (auto err = checkBounds(*this)) return err;
  if (contains(Features, kFeatureUDP)) {
    if (MaxDatagram < 1200 || MaxDatagram > 65507 || MaxDatagram > MaxPayload) return protocolCode();
    if (std::uint64_t{StreamWindow} < std::uint64_t{MaxDatagram} + 16) return protocolCode();
  }
  if (settings) {
    if (!isLowerHexId(SessionID)) return protocolCode();
    if (UDPIdleMS < 10000 || UDPIdleMS > 300000) return protocolCode();
    if (IdlePingMS < 10000 || IdlePingMS > 120000) return protocolCode();
    if (!RequiredFeatures.empty()) return protocolCode();
  }
  return {};
}

json::Json Limits::toJson() const {
  json::Json out = json::Json::object();
  for (const Field& field : kFields) {
    std::visit(
        [&](auto member) {
          const auto& value = this->*member;
          using Value = std::decay_t<decltype(value)>;
          bool empty = false;
          if constexpr (std::is_same_v<Value, std::string> ||
                        std::is_same_v<Value, std::vector<std::string>>) {
            empty = value.empty();
          } else {
            empty = value == 0;
          }
          if (field.omit == Omit::whenEmpty && empty) return;
          out[std::string(field.key)] = value;
        },
        field.member);
  }
  return out;
}

std::string Limits::marshalJSON() const {
  // Texts that are not UTF-8 are written with replacement characters, so this cannot fail.
  auto text = json::writeCompact(toJson(), json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

runtime::Error decodeJson(const json::Json& document, Limits& dst) {
  if (document.is_null()) return {};
  if (!document.is_object()) {
    return recordTypeError(document, "limits");
  }
  runtime::Error first;
  for (const Field& field : kFields) {
    const auto found = document.find(field.key);
    if (found == document.end() || found->is_null()) continue;
    std::visit(
        [&](auto member) {
          if (auto err = decodeMember(*found, field.key, "limits", dst.*member); err && !first) first = err;
        },
        field.member);
  }
  return first;
}

runtime::Result<Limits> parseLimits(crypto::ByteView data) {
  auto document = strictDocument(data);
  if (!document) return document.error();
  Limits limits;
  if (auto err = decodeJson(*document, limits)) return err;
  for (const std::string_view key : kRequiredSettingsKeys) {
    if (!document->is_object()) return ErrProtocol();
    const auto found = document->find(key);
    if (found == document->end() || found->is_null()) return ErrProtocol();
  }
  if (auto err = limits.Validate(true)) return err;
  return limits;
}

runtime::Error validateSelected(const Limits& hello, const Limits& settings) {
  if (hello.RoutingRevision != settings.RoutingRevision) return PolicyDenied.err();
  if (auto err = settings.Validate(true)) return err;
  for (const std::string& name : settings.Features) {
    if (!contains(hello.Features, name)) return featureCode();
  }
  for (const std::string& name : hello.RequiredFeatures) {
    if (!contains(settings.Features, name)) return featureCode();
  }
  const std::uint32_t Limits::*bounded[] = {
      &Limits::MaxPayload,       &Limits::MaxTCPData,   &Limits::MaxDatagram,    &Limits::MaxFlows,
      &Limits::ConnectionWindow, &Limits::StreamWindow, &Limits::MaxStreamWindow};
  for (const auto member : bounded) {
    if (settings.*member > hello.*member) return protocolCode();
  }
  return {};
}

}  // namespace korvel::core::draxo
