#include "native/draxo/core/resume/resume_hello.h"

#include <optional>
#include <utility>

#include "lib/crypto/hex.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {

Limits resumeHello(const Limits& selection) {
  Limits hello = selection;
  hello.ResumeID = selection.SessionID;
  hello.SessionID.clear();
  hello.UDPIdleMS = 0;
  hello.IdlePingMS = 0;
  hello.RequiredFeatures = {std::string(kFeatureCarrierResume)};
  return hello;
}

asio::awaitable<runtime::Error> resumeExchange(runtime::Conn& carrier, Limits selection) {
  const Limits hello = resumeHello(selection);
  const std::string document = hello.marshalJSON();
  Frame helloFrame{Type::Hello, 0, 0, PayloadBuffer::copyOf(crypto::asBytes(document))};
  if (auto failed = co_await WriteFrame(carrier, helloFrame)) co_return failed;

  runtime::Result<Frame> answer = co_await ReadFrame(carrier, kHandshakeMaxPayload, false);
  if (!answer) co_return answer.error();
  if (answer->Type == Type::SessionError) co_return codeFromPayload(answer->Payload.view()).err();
  if (answer->Type != Type::Settings) co_return ErrProtocol();

  runtime::Result<Limits> settings = parseLimits(answer->Payload.view());
  if (!settings) co_return settings.error();
  if (settings->SessionID != selection.SessionID) co_return ErrProtocol();
  if (auto refused = validateSelected(hello, *settings)) co_return refused;

  std::optional<crypto::Bytes> sessionId = crypto::hexDecode(selection.SessionID);
  if (!sessionId || sessionId->size() != 16) co_return protocolErrorWith("session id");
  Frame ready{Type::Ready, 0, 0, PayloadBuffer::adopt(std::move(*sessionId))};
  co_return co_await WriteFrame(carrier, ready);
}

}  // namespace korvel::core::draxo
