#include "native/draxo/core/draxo2/handshake/hello.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "lib/text/excerpt.h"
#include "native/draxo/core/draxo2/handshake/bounds.h"
#include "native/draxo/core/draxo2/handshake/features.h"
#include "native/draxo/core/draxo2/handshake/limits.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

runtime::Error hello::validate() const {
  if (Protocol != kProtocolName) return protocolErrorWith("hello protocol \"" + text::excerpt(Protocol) + "\"");
  if (Major != kProtocolMajor) return protocolErrorWith("hello major version " + std::to_string(Major));
  if (!validHexID(SessionID)) return protocolErrorWith("hello session_id is not 32 lower-case hexadecimal digits");
  if (Generation == 0) return protocolErrorWith("hello generation 0");
  if (auto err = outside("hello", "carrier_seq", CarrierSeq, 0, kMaxCarrierSeq)) return err;
  if (!validFeatureList(Features)) return protocolErrorWith("hello features: not a list of distinct feature names");
  if (auto err = outside("hello", "max_chunk", MaxChunk, kLeastChunk, draxo2::MaxChunk)) return err;
  if (auto err = outside("hello", "max_datagram", MaxDatagram, kLeastDatagram, draxo2::MaxDatagram)) return err;
  if (auto err = outside("hello", "stream_window", StreamWindow, kLeastWindow, kMostWindow)) return err;
  if (auto err = outside("hello", "connection_window", ConnectionWindow, StreamWindow, kMostWindow)) return err;
  if (auto err = outside("hello", "max_flows", MaxFlows, 1, legacyMaxFlows)) return err;
  if (!CarrierRole.empty() && (CarrierRole != kStandbyRole || !Join)) {
    return protocolErrorWith("hello carrier_role \"" + text::excerpt(CarrierRole) + "\"" +
                             (CarrierRole == kStandbyRole ? " on a carrier that does not join" : ""));
  }
  return {};
}

std::string hello::marshalJSON() const {
  json::Json out = json::Json::object();
  out["protocol"] = Protocol;
  out["major"] = Major;
  out["minor"] = Minor;
  out["session_id"] = SessionID;
  out["generation"] = Generation;
  out["carrier_seq"] = CarrierSeq;
  out["join"] = Join;
  out["features"] = Features ? json::Json(*Features) : json::Json(nullptr);
  out["max_chunk"] = MaxChunk;
  out["max_datagram"] = MaxDatagram;
  out["stream_window"] = StreamWindow;
  out["connection_window"] = ConnectionWindow;
  out["max_flows"] = MaxFlows;
  out["routing_revision"] = RoutingRevision;
  if (!CarrierRole.empty()) out["carrier_role"] = CarrierRole;
  // Texts that are not UTF-8 are written with replacement characters, so this cannot fail.
  auto text = json::writeCompact(out, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

}  // namespace korvel::core::draxo2
