#include "native/draxo/core/draxo2/handshake/client_handshake.h"

#include <algorithm>
#include <array>
#include <string>

#include "lib/crypto/hex.h"
#include "lib/runtime/conn_io.h"
#include "native/draxo/core/draxo2/handshake/features.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/draxo2/handshake/strict_json2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

asio::awaitable<runtime::Error> writeFrame(runtime::Conn& rw, frameType t, crypto::ByteView body) {
  crypto::Bytes out;
  out.reserve(headerSize + body.size());
  appendFrame(out, t, body);
  co_return co_await runtime::writeFull(rw, std::as_bytes(std::span<const std::uint8_t>(out)));
}

runtime::Error aboveOffer(std::string_view key, std::uint32_t got, std::uint32_t offered) {
  return protocolErrorWith("settings " + std::string(key) + " " + std::to_string(got) + " above the offered " +
                           std::to_string(offered));
}

}  // namespace

runtime::Error checkSettingsAgainstHello(const settings& s, const hello& h) {
  const bool joined = s.SessionState == kSessionJoined;
  if (s.SessionID != h.SessionID || s.Generation != h.Generation || joined != h.Join) {
    return SessionError{CodeSessionMismatch}.err();
  }
  const std::vector<std::string> none;
  const std::vector<std::string>& offered = h.Features ? *h.Features : none;
  for (const std::string& name : s.Features ? *s.Features : none) {
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) {
      return protocolErrorWith("settings feature " + name + " was not offered");
    }
  }
  struct Size {
    std::string_view key;
    std::uint32_t settings::*chosen;
    std::uint32_t hello::*offered;
  };
  const Size sizes[] = {
      {"max_chunk", &settings::MaxChunk, &hello::MaxChunk},
      {"max_datagram", &settings::MaxDatagram, &hello::MaxDatagram},
      {"stream_window", &settings::StreamWindow, &hello::StreamWindow},
      {"connection_window", &settings::ConnectionWindow, &hello::ConnectionWindow},
  };
  for (const Size& size : sizes) {
    if (s.*size.chosen > h.*size.offered) return aboveOffer(size.key, s.*size.chosen, h.*size.offered);
  }
  const std::uint32_t wanted = flowsWanted(h.MaxFlows, h.Features);
  if (s.MaxFlows > wanted) return aboveOffer("max_flows", s.MaxFlows, wanted);
  return {};
}

asio::awaitable<runtime::Result<settings>> clientHandshake(runtime::Conn& rw, hello h) {
  if (runtime::Error err = h.validate()) co_return err;
  const std::string helloJSON = h.marshalJSON();
  if (runtime::Error err = co_await writeFrame(rw, frameType::fHello, crypto::asBytes(helloJSON))) co_return err;

  std::array<std::uint8_t, headerSize> hdr{};
  auto answer = co_await readFrame(rw, hdr, false);
  if (!answer) co_return answer.error();
  if (answer->type == frameType::fSessionError) {
    const std::uint16_t code = static_cast<std::uint16_t>((answer->body[0] << 8) | answer->body[1]);
    co_return SessionError{draxo::Code(code)}.err();
  }
  if (answer->type != frameType::fSettings) co_return protocolErrorWith("handshake answered without settings");

  settings s;
  if (runtime::Error err = strictJSON(answer->body, s)) co_return err;
  if (runtime::Error err = s.validate()) co_return err;
  if (runtime::Error err = checkSettingsAgainstHello(s, h)) co_return err;

  // validate() made sure the id is 32 lower-case hexadecimal digits.
  const auto id = crypto::hexDecode(s.SessionID);
  if (!id) co_return ErrProtocol();
  if (runtime::Error err = co_await writeFrame(rw, frameType::fReady, *id)) co_return err;
  co_return s;
}

}  // namespace korvel::core::draxo2
