#pragma once

#include <string>

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "native/draxo/core/draxo2/handshake/hello.h"

namespace korvel::core::draxo2::testing {

inline constexpr const char* kSessionID = "00112233445566778899aabbccddeeff";

// The hello of a session's first carrier with this system's usual offer.
inline hello firstHello() {
  hello h;
  h.Protocol = "korvel-draxo";
  h.Major = 2;
  h.SessionID = kSessionID;
  h.Generation = 1;
  h.Features = std::vector<std::string>{"tcp", "udp", "credit"};
  h.MaxChunk = 16384;
  h.MaxDatagram = 1350;
  h.StreamWindow = 1048576;
  h.ConnectionWindow = 4194304;
  h.MaxFlows = 1024;
  h.RoutingRevision = 7;
  return h;
}

// Settings that accept `h` as they stand, as a document a test may change.
inline json::Json settingsFor(const hello& h) {
  json::Json s = json::Json::object();
  s["protocol"] = "korvel-draxo";
  s["major"] = 2;
  s["minor"] = 0;
  s["session_state"] = h.Join ? "joined" : "new";
  s["session_id"] = h.SessionID;
  s["generation"] = h.Generation;
  s["carrier_id"] = 3;
  s["features"] = json::Json::array({"tcp", "credit"});
  s["max_chunk"] = h.MaxChunk;
  s["max_datagram"] = h.MaxDatagram;
  s["stream_window"] = h.StreamWindow;
  s["connection_window"] = h.ConnectionWindow;
  s["max_flows"] = h.MaxFlows;
  s["udp_idle_ms"] = 60000;
  s["idle_probe_ms"] = 15000;
  s["session_grace_ms"] = 30000;
  return s;
}

inline std::string compact(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value();
}

}  // namespace korvel::core::draxo2::testing
