#include <string>
#include <string_view>
#include <utility>

#include "lib/crypto/hex.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {

namespace {

// A step's failure, or the exchange's time-out (the session's token ended by the time-out
// of newSession) named by the step it stopped: "draxo: limits exchange timeout (10 s)
// waiting for the node's Settings after the Hello". The carrier's own error is then only
// the consequence of the time-out closing it.
runtime::Error stepFailure(const runtime::CancelToken& ctx, runtime::Error failed, std::string_view step) {
  if (!ctx.isDone()) return failed;
  runtime::Error cause = ctx.cause();
  if (!runtime::is(cause, runtime::ErrorKind::deadlineExceeded)) return failed;
  return runtime::Error::make(runtime::ErrorKind::deadlineExceeded, cause.message() + " " + std::string(step));
}

}  // namespace

// The limits exchange, straight on the carrier before any task but the carrier watcher
// runs: Hello with the offer, the node's Settings (or SessionError), then Ready with the
// session id. Nothing else may arrive first.
asio::awaitable<runtime::Result<Limits>> Session::handshake(std::shared_ptr<Session> s, Limits offer) {
  offer.SessionID.clear();
  const std::string hello = offer.marshalJSON();
  Frame helloFrame{Type::Hello, 0, 0,
                   PayloadBuffer::copyOf(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(hello.data()),
                                                          hello.size()))};
  if (auto failed = co_await WriteFrame(*s->carrier, helloFrame)) {
    co_return stepFailure(s->ctx, std::move(failed), "writing the Hello");
  }

  runtime::Result<Frame> answer = co_await ReadFrame(*s->carrier, kHandshakeMaxPayload, false);
  if (!answer) co_return stepFailure(s->ctx, answer.error(), "waiting for the node's Settings after the Hello");
  const Frame& frame = *answer;
  if (frame.Type == Type::SessionError) {
    co_return codeErrorAbout(codeFromPayload(frame.Payload.view()), "the node's SessionError in place of its Settings");
  }
  if (frame.Type != Type::Settings) co_return ErrProtocol();

  runtime::Result<Limits> selection = parseLimits(frame.Payload.view());
  if (!selection) co_return selection.error();
  if (auto refused = validateSelected(offer, *selection)) co_return refused;

  std::optional<crypto::Bytes> sessionId = crypto::hexDecode(selection->SessionID);
  if (!sessionId || sessionId->size() != 16) co_return protocolErrorWith("session id");
  Frame ready{Type::Ready, 0, 0, PayloadBuffer::adopt(std::move(*sessionId))};
  if (auto failed = co_await WriteFrame(*s->carrier, ready)) {
    co_return stepFailure(s->ctx, std::move(failed), "writing the Ready");
  }
  co_return std::move(*selection);
}

}  // namespace korvel::core::draxo
