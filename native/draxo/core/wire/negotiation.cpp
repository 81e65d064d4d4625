/*
 * Writes, reads and checks the limits document that two peers exchange to agree on a session. One
 * table of keys and member pointers drives both toJson and decodeJson, so the two directions
 * cannot drift apart. A received selection passes through parseLimits, which applies the strict
 * reader, the decoding, the presence check and Validate in that order; validateSelected then
 * compares it with the offer that was sent. Each check stops at its first failure, so the order of
 * the checks decides which error code is reported.
 */
#include "native/draxo/core/wire/negotiation.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "lib/crypto/hex.h"
#include "lib/json/writer.h"
#include "lib/text/excerpt.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/json_members.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo {
namespace {

constexpr std::size_t kMaxFeatures = 16;
constexpr std::size_t kMaxFeatureName = 32;
constexpr std::size_t kSessionIdBytes = 16;
// Held as 64 bits so that it compares directly with RoutingRevision, which is signed and can hold
// values on either side of the wire's range.
constexpr std::int64_t kMaxWireNumber = std::numeric_limits<std::uint32_t>::max();

// The members of the document in wire order, with when the writer leaves each out.
enum class Omit { never, whenEmpty };
using Member = std::variant<std::string Limits::*, std::int64_t Limits::*, std::uint32_t Limits::*,
                            std::vector<std::string> Limits::*>;
// The alternative held in member carries the C++ type, and std::visit uses it to choose the
// emptiness test when writing and the decodeMember overload when reading.
struct Field {
  std::string_view key;
  Member member;
  Omit omit;
};

// A member added to Limits reaches the wire through a row here. The order also decides which error
// decodeJson answers when several members are wrong. For numbers whenEmpty means zero: udp_idle_ms
// 0 is left out, while max_datagram 0 is written. A member left out reads back as its zero value,
// so nothing is lost.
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

// Upper-case letters, underscores, dots and bytes beyond ASCII are refused, whatever the locale.
bool isFeatureByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// A refusal of the limits that names the member and what was wrong with it.
runtime::Error refusal(std::string_view what) { return codeErrorAbout(ProtocolError, what); }
// Separate from refusal() so that a disagreement over features carries its own code and is not
// reported as a malformed limit.
runtime::Error featureRefusal(std::string_view what) { return codeErrorAbout(FeatureUnsupported, what); }

// "limit max_flows 0 outside 1 to 4096"; nothing when the value lies within the bounds.
runtime::Error outside(std::string_view key, std::int64_t value, std::int64_t low, std::int64_t high) {
  // Both ends are inclusive, and the empty error tests false, which lets callers write "if (auto
  // err = outside(...)) return err". The 64-bit parameters hold any 32-bit member without
  // wrapping.
  if (value >= low && value <= high) return {};
  return refusal("limit " + std::string(key) + " " + std::to_string(value) + " outside " + std::to_string(low) +
                 " to " + std::to_string(high));
}

// Keeps 65536 <= stream_window <= max_stream_window <= connection_window <= 67108864, and
// max_tcp_data no larger than max_payload. The datagram limit is left to Validate because it
// depends on the features.
runtime::Error checkBounds(const Limits& l) {
  if (l.RoutingRevision < 0 || l.RoutingRevision > kMaxWireNumber) {
    // The wire reader takes no number beyond 32 bits, so such a revision could never be
    // echoed back by the node: refuse it here, by name, before anything is sent.
    return refusal("routing revision " + std::to_string(l.RoutingRevision) + " outside 0 to 4294967295");
  }
  // Each bound in the order the members depend on each other: a later bound may name an
  // earlier member's value.
  const std::int64_t payload = l.MaxPayload;
  const std::int64_t connection = l.ConnectionWindow;
  const std::int64_t stream = l.StreamWindow;
  if (auto err = outside("max_payload", payload, 4096, 65535)) return err;
  // The payload has passed its check, so the upper bound is at least 4096 and the range is never
  // empty. With max_payload 8192, a max_tcp_data of 16384 is refused as outside 1024 to 8192.
  if (auto err = outside("max_tcp_data", l.MaxTCPData, 1024, std::min<std::int64_t>(16384, payload))) return err;
  if (auto err = outside("max_flows", l.MaxFlows, 1, 4096)) return err;
  if (auto err = outside("connection_window", connection, 65536, 67108864)) return err;
  // With a connection_window of 1048576, a stream_window of 2097152 is refused here, although it
  // would pass under a larger connection window.
  if (auto err = outside("stream_window", stream, 65536, connection)) return err;
  if (auto err = outside("max_stream_window", l.MaxStreamWindow, stream, connection)) return err;
  return {};
}

}  // namespace

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// An empty list is valid here; that "tcp" must be present is a separate check in Validate.
bool validFeatures(const std::vector<std::string>& features) {
  if (features.size() > kMaxFeatures) return false;
  // The views point into the strings of features, which stay unchanged while the set lives.
  std::set<std::string_view> seen;
  for (const std::string& name : features) {
    if (name.empty() || name.size() > kMaxFeatureName) return false;
    if (!std::all_of(name.begin(), name.end(), isFeatureByte)) return false;
    if (!seen.insert(name).second) return false;
  }
  return true;
}

// The values pass Validate(false) but not Validate(true), since SessionID is empty and
// RequiredFeatures is not. A caller that sets ResumeID must also add kFeatureCarrierResume to
// Features, which is not among the defaults, or Validate refuses the offer.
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

// Works on the values alone and compares with no other side; that is left to validateSelected.
// SessionID, UDPIdleMS and IdlePingMS are looked at when settings is true, so an offer may hold
// anything there.
runtime::Error Limits::Validate(bool settings) const {
  if (!ResumeID.empty()) {
    if (!isLowerHexId(ResumeID)) return refusal("resume_id is not 32 lower-case hexadecimal digits");
    if (!contains(Features, kFeatureCarrierResume)) {
      return refusal("resume_id without the feature " + std::string(kFeatureCarrierResume));
    }
  }
  if (Protocol != kProtocolName) {
    // The protocol text may be of any length or content, so an excerpt goes into the message.
    // Feature names are quoted whole further down because validFeatures has by then held them to
    // 32 plain characters.
    return refusal("protocol \"" + text::excerpt(Protocol) + "\" is not \"" + std::string(kProtocolName) + "\"");
  }
  if (Major != kProtocolMajor) {
    return codeErrorAbout(VersionUnsupported,
                          "major version " + std::to_string(Major) + ", not " + std::to_string(kProtocolMajor));
  }
  if (!validFeatures(Features)) return featureRefusal("features: not a list of distinct feature names");
  if (!validFeatures(RequiredFeatures)) {
    return featureRefusal("required_features: not a list of distinct feature names");
  }
  if (!contains(Features, kFeatureTCP)) return featureRefusal("features lack " + std::string(kFeatureTCP));
  // Required names must be a subset of the listed ones: requiring "ipv6" while listing just "tcp"
  // and "udp" is refused.
  for (const std::string& name : RequiredFeatures) {
    if (!contains(Features, name)) return featureRefusal("required feature " + name + " missing from features");
  }
  if (auto err = checkBounds(*this)) return err;
  // Without "udp" the datagram limit is not checked, so 0 is acceptable there. With it,
  // max_payload caps the range: a payload limit of 4096 allows 1200 to 4096.
  if (contains(Features, kFeatureUDP)) {
    if (auto err = outside("max_datagram", MaxDatagram, 1200, std::min<std::int64_t>(65507, MaxPayload))) return err;
    if (std::uint64_t{StreamWindow} < std::uint64_t{MaxDatagram} + 16) {
      return refusal("limit stream_window " + std::to_string(StreamWindow) + " below max_datagram + 16 (" +
                     std::to_string(std::uint64_t{MaxDatagram} + 16) + ")");
    }
  }
  if (settings) {
    if (!isLowerHexId(SessionID)) return refusal("session_id is not 32 lower-case hexadecimal digits");
    if (auto err = outside("udp_idle_ms", UDPIdleMS, 10000, 300000)) return err;
    if (auto err = outside("idle_ping_ms", IdlePingMS, 10000, 120000)) return err;
    // Requirements belong to the offer; a selection states its choice in features alone.
    if (!RequiredFeatures.empty()) return refusal("required_features in the settings");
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
          // The branch is chosen at compile time because the numbers have no empty().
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

// Members that are absent or null keep what dst already held, so pass a fresh Limits to get zero
// values for them. A null document counts as success and changes nothing.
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
          // Decoding goes on after a failure and the earliest error in table order is kept: with a
          // number for protocol and a text for major, the error names protocol, and the members
          // after them are still filled.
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
  // Types are checked before presence, so a document with a mistyped member and a missing one
  // reports the mistyped one.
  if (auto err = decodeJson(*document, limits)) return err;
  for (const std::string_view key : kRequiredSettingsKeys) {
    // decodeJson accepts a null document, which has no members to look up; it is refused here.
    if (!document->is_object()) return ErrProtocol();
    const auto found = document->find(key);
    // Zero values cannot stand in for absent members. A missing minor would read as 0 and pass
    // Validate, which never looks at it. routing_revision is not in the required list, so its
    // absence means 0.
    if (found == document->end() || found->is_null()) return protocolErrorWith("settings lack " + std::string(key));
  }
  if (auto err = limits.Validate(true)) return err;
  return limits;
}

runtime::Error validateSelected(const Limits& hello, const Limits& settings) {
  // Compared before Validate, so a different revision answers PolicyDenied even if other members
  // are wrong too. A selection without the key counts as 0 and fits just an offer of 0.
  if (hello.RoutingRevision != settings.RoutingRevision) {
    return codeErrorAbout(PolicyDenied, "routing revision " + std::to_string(settings.RoutingRevision) +
                                            " in the settings, " + std::to_string(hello.RoutingRevision) +
                                            " offered");
  }
  // Validates the selection again, so this also holds for Limits that did not come from
  // parseLimits. The offer itself is not validated here.
  if (auto err = settings.Validate(true)) return err;
  // The selection must lie between two sets: nothing beyond the offered features, and nothing
  // missing from the required ones.
  for (const std::string& name : settings.Features) {
    if (!contains(hello.Features, name)) return featureRefusal("selected feature " + name + " was not offered");
  }
  for (const std::string& name : hello.RequiredFeatures) {
    if (!contains(settings.Features, name)) return featureRefusal("required feature " + name + " not selected");
  }
  // The node may lower these limits but not raise them: for an offered max_flows of 1024 it may
  // select 512, while 2048 is refused. The two idle times are not compared, as the node sets them
  // within the ranges of Validate.
  const std::pair<std::string_view, std::uint32_t Limits::*> bounded[] = {
      {"max_payload", &Limits::MaxPayload},
      {"max_tcp_data", &Limits::MaxTCPData},
      {"max_datagram", &Limits::MaxDatagram},
      {"max_flows", &Limits::MaxFlows},
      {"connection_window", &Limits::ConnectionWindow},
      {"stream_window", &Limits::StreamWindow},
      {"max_stream_window", &Limits::MaxStreamWindow}};
  for (const auto& [key, member] : bounded) {
    if (settings.*member > hello.*member) {
      return refusal("limit " + std::string(key) + " " + std::to_string(settings.*member) + " above the offered " +
                     std::to_string(hello.*member));
    }
  }
  return {};
}

}  // namespace korvel::core::draxo
