#include <utility>

#include "lib/crypto/hex.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {

// The limits exchange, straight on the carrier before any task but the carrier watcher
// runs: Hello with the offer, the node's Settings (or SessionError), then Ready with the
// session id. Nothing else may arrive first.
asio::awaitable<runtime::Result<Limits>> Session::handshake(std::shared_ptr<Session> s, Limits offer) {
  offer.SessionID.clear();
  const std::string hello = offer.marshalJSON();
  Frame helloFrame{Type::Hello, 0, 0,
                   PayloadBuffer::copyOf(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(hello.data()),
                                                          hello.size()))};
  if (auto failed = co_await WriteFrame(*s->carrier, helloFrame)) co_return failed;

  runtime::Result<Frame> answer = co_await ReadFrame(*s->carrier, kHandshakeMaxPayload, false);
  if (!answer) co_return answer.error();
  const Frame& frame = *answer;
  if (frame.Type == Type::SessionError) co_return codeFromPayload(frame.Payload.view()).err();
  if (frame.Type != Type::Settings) co_return ErrProtocol();

  runtime::Result<Limits> selection = parseLimits(frame.Payload.view());
  if (!selection) co_return selection.error();
  if (auto refused = validateSelected(offer, *selection)) co_return refused;

  std::optional<crypto::Bytes> sessionId = crypto::hexDecode(selection->SessionID);
  if (!sessionId || sessionId->size() != 16) co_return protocolErrorWith("session id");
  Frame ready{Type::Ready, 0, 0, PayloadBuffer::adopt(std::move(*sessionId))};
  if (auto failed = co_await WriteFrame(*s->carrier, ready)) co_return failed;
  co_return std::move(*selection);
}

}  // namespace korvel::core::draxo
