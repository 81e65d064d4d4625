#include "native/draxo/core/draxo2/client/client_hello.h"

#include <algorithm>
#include <string>

#include "lib/crypto/hex.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"

namespace korvel::core::draxo2 {

hello helloRole(const ClientConfig& cfg, const std::array<std::uint8_t, 16>& sid, std::uint32_t seq, bool join,
                std::string_view role) {
  const draxo2::Limits& l = cfg.Limits;
  hello h;
  h.Protocol = std::string(kProtocolName);
  h.Major = kProtocolMajor;
  h.Minor = 0;
  h.SessionID = crypto::hexEncode(crypto::ByteView(sid.data(), sid.size()));
  h.Generation = 1;
  h.CarrierSeq = seq;
  h.Join = join;
  std::vector<std::string> features = l.Features;
  if (l.MaxFlows > legacyMaxFlows) features.push_back("flows-" + std::to_string(std::min(l.MaxFlows, maxWireFlows)));
  h.Features = std::move(features);
  // The hello's fields are 32 bits; the hello's own check refuses what is out of bounds.
  const auto u32 = [](std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, UINT32_MAX));
  };
  h.MaxChunk = u32(l.MaxChunk);
  h.MaxDatagram = u32(l.MaxDatagram);
  h.StreamWindow = u32(l.StreamWindow);
  h.ConnectionWindow = u32(l.ConnectionWindow);
  h.MaxFlows = u32(std::min(l.MaxFlows, legacyMaxFlows));
  h.RoutingRevision = l.RoutingRevision;
  h.CarrierRole = std::string(role);
  return h;
}

runtime::Error handshakeError(const runtime::Error& err) {
  const std::optional<SessionError> se = sessionErrorOf(err);
  if (!se) return err;
  const std::uint16_t code = se->Code.value();
  if (se->Code == CodeSessionUnknown || se->Code == CodeSessionMismatch) return ErrSessionLost();
  if (code < CodeSessionUnknown.value()) return draxo::Code(code).err();
  return err;
}

}  // namespace korvel::core::draxo2
