/*
 * Turns a client's hello bytes into the settings a node answers with. readHello parses, decodes
 * and validates the message; chooseSettings narrows each offered limit and the feature list to
 * what the node's own configuration allows; settingsJSON writes the result as compact text. For a
 * carrier that joins a running session, joinFits checks its hello against the settings already
 * chosen instead of narrowing them again. The functions keep no state between calls, so the caller
 * holds the settings that a later join is measured against.
 */
#include "testing/draxo_node/node2/node_handshake2.h"

#include "lib/json/writer.h"
#include "native/draxo/core/draxo2/handshake/bounds.h"
#include "native/draxo/core/draxo2/handshake/features.h"
#include "native/draxo/core/draxo2/handshake/strict_json2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/json_members.h"
#include "native/draxo/core/wire/strict_json.h"

#include <algorithm>

namespace korvel::testing::draxo_node {

namespace {

namespace draxo2 = core::draxo2;
using runtime::Error;

constexpr std::string_view kRecord = "hello";

// An absent key and an explicit null are treated alike: out keeps the value it had, so the
// defaults of a fresh hello stand.
template <class Value>
Error decodeIfPresent(const json::Json& document, std::string_view key, Value& out) {
  const auto found = document.find(key);
  if (found == document.end() || found->is_null()) return {};
  return core::draxo::decodeMember(*found, key, kRecord, out);
}

// Fields are written straight into dst and the first bad one stops the decoding, so after an error
// dst may be partly filled; readHello drops it then. Keys not looked up here are passed over
// without an error.
Error decodeHello(const json::Json& document, draxo2::hello& dst) {
  if (!document.is_object()) return core::draxo::recordTypeError(document, kRecord);
  const std::pair<std::string_view, std::string draxo2::hello::*> texts[] = {
      {"protocol", &draxo2::hello::Protocol},
      {"session_id", &draxo2::hello::SessionID},
      {"carrier_role", &draxo2::hello::CarrierRole},
  };
  const std::pair<std::string_view, std::uint32_t draxo2::hello::*> numbers[] = {
      {"major", &draxo2::hello::Major},
      {"minor", &draxo2::hello::Minor},
      {"generation", &draxo2::hello::Generation},
      {"carrier_seq", &draxo2::hello::CarrierSeq},
      {"max_chunk", &draxo2::hello::MaxChunk},
      {"max_datagram", &draxo2::hello::MaxDatagram},
      {"stream_window", &draxo2::hello::StreamWindow},
      {"connection_window", &draxo2::hello::ConnectionWindow},
      {"max_flows", &draxo2::hello::MaxFlows},
      {"routing_revision", &draxo2::hello::RoutingRevision},
  };
  for (const auto& [key, member] : texts) {
    if (auto err = decodeIfPresent(document, key, dst.*member)) return err;
  }
  for (const auto& [key, member] : numbers) {
    if (auto err = decodeIfPresent(document, key, dst.*member)) return err;
  }
  if (auto err = decodeIfPresent(document, "join", dst.Join)) return err;
  const auto features = document.find("features");
  if (features != document.end() && !features->is_null()) {
    // Decoded into a local first, so dst.Features is set only by a complete list. It stays unset
    // when the key is absent or null, which differs from an empty list, and flowsWanted receives
    // that optional as it is.
    std::vector<std::string> names;
    if (auto err = core::draxo::decodeMember(*features, "features", kRecord, names)) return err;
    dst.Features = std::move(names);
  }
  return {};
}

// The offer, or the node's cap when it is set and smaller, never below `least`.
std::uint32_t capped(std::uint32_t offer, std::uint32_t cap, std::uint32_t least) {
  if (cap == 0) return offer;
  // The floor is itself bounded by the offer, so the result never exceeds what the client offered.
  // With cap 500 and least 800, an offer of 1000 gives 800 and an offer of 600 gives 600.
  return std::max(std::min(offer, cap), std::min(offer, least));
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Parse and decode errors both pass through strictRefusal, while an error from validate is
// returned unchanged. Validation has to come last, as it needs the decoded fields.
runtime::Result<draxo2::hello> readHello(crypto::ByteView body) {
  auto document = core::draxo::strictDocument(body);
  if (!document) return draxo2::strictRefusal(document.error());
  draxo2::hello h;
  if (Error err = decodeHello(*document, h)) return draxo2::strictRefusal(err);
  if (Error err = h.validate()) return err;
  return h;
}

// Minor and CarrierID are not assigned here; settingsJSON writes whatever they hold when it is
// called.
draxo2::settings chooseSettings(const draxo2::hello& h, const NodeSettings& node) {
  draxo2::settings s;
  s.Protocol = std::string(draxo2::kProtocolName);
  s.Major = draxo2::kProtocolMajor;
  s.SessionState = std::string(h.Join ? draxo2::kSessionJoined : draxo2::kSessionNew);
  s.SessionID = h.SessionID;
  s.Generation = h.Generation;
  std::vector<std::string> features;
  // Keeps the names both sides know, in the client's order; a hello without a list gives an empty
  // one.
  for (const auto& name : h.Features.value_or(std::vector<std::string>{})) {
    if (contains(node.draxo2Features, name)) features.push_back(name);
  }
  s.Features = std::move(features);
  s.MaxChunk = capped(h.MaxChunk, node.maxTCPData, draxo2::kLeastChunk);
  s.MaxDatagram = capped(h.MaxDatagram, node.maxDatagram, draxo2::kLeastDatagram);
  s.StreamWindow = capped(h.StreamWindow, node.streamWindow, draxo2::kLeastWindow);
  s.ConnectionWindow =
      std::max(capped(h.ConnectionWindow, node.connectionWindow, draxo2::kLeastWindow), s.StreamWindow);
  const std::uint32_t wanted = draxo2::flowsWanted(h.MaxFlows, h.Features);
  s.MaxFlows = capped(std::min<std::uint32_t>(wanted, draxo2::maxWireFlows), node.maxFlows, 1);
  // Both timers are forced into range even when the node leaves them at zero: an idle time of 0
  // becomes 10000, and 400000 becomes 300000.
  s.UDPIdleMS = std::clamp<std::uint32_t>(node.udpIdleMs, 10000, 300000);
  s.IdleProbeMS = std::clamp<std::uint32_t>(node.idlePingMs, 1000, 120000);
  s.SessionGraceMS = 0;
  return s;
}

// The session's values are fixed by now, so the joining hello must offer at least as much: with a
// session MaxChunk of 16384, an offer of 32768 fits and 8192 does not. Extra offered features do
// no harm, but one missing session feature refuses the join.
bool joinFits(const draxo2::hello& h, const draxo2::settings& session) {
  if (h.Generation != session.Generation) return false;
  const auto offered = h.Features.value_or(std::vector<std::string>{});
  for (const auto& name : session.Features.value_or(std::vector<std::string>{})) {
    if (!contains(offered, name)) return false;
  }
  return session.MaxChunk <= h.MaxChunk && session.MaxDatagram <= h.MaxDatagram &&
         session.StreamWindow <= h.StreamWindow && session.ConnectionWindow <= h.ConnectionWindow &&
         session.MaxFlows <= draxo2::flowsWanted(h.MaxFlows, h.Features);
}

std::string settingsJSON(const draxo2::settings& s) {
  json::Json out = json::Json::object();
  out["protocol"] = s.Protocol;
  out["major"] = s.Major;
  out["minor"] = s.Minor;
  out["session_state"] = s.SessionState;
  out["session_id"] = s.SessionID;
  out["generation"] = s.Generation;
  out["carrier_id"] = s.CarrierID;
  out["features"] = s.Features.value_or(std::vector<std::string>{});
  out["max_chunk"] = s.MaxChunk;
  out["max_datagram"] = s.MaxDatagram;
  out["stream_window"] = s.StreamWindow;
  out["connection_window"] = s.ConnectionWindow;
  out["max_flows"] = s.MaxFlows;
  out["udp_idle_ms"] = s.UDPIdleMS;
  out["idle_probe_ms"] = s.IdleProbeMS;
  out["session_grace_ms"] = s.SessionGraceMS;
  auto text = json::writeCompact(out, json::Utf8Policy::ReplaceInvalid);
  // A failed write gives an empty string, which can't be mistaken for a result, since even an
  // empty object has its braces.
  return text ? std::move(text).value() : std::string();
}

}  // namespace korvel::testing::draxo_node
