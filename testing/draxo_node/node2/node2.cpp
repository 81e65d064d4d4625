#include "testing/draxo_node/node2/node2.h"

#include "lib/crypto/big_endian.h"
#include "lib/crypto/hex.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/code.h"
#include "testing/draxo_node/node2/node2_session.h"
#include "testing/draxo_node/node2/node_handshake2.h"

#include <array>

namespace korvel::testing::draxo_node {

namespace {

namespace draxo2 = core::draxo2;
using draxo2::frameType;
using runtime::Error;

asio::awaitable<Error> refuse(std::shared_ptr<runtime::Conn> carrier, std::uint16_t code, Error why) {
  crypto::Bytes frame;
  crypto::Bytes body(2);
  crypto::storeBe16(body.data(), code);
  draxo2::appendFrame(frame, frameType::fSessionError, body);
  const Error wrote = co_await runtime::writeFull(*carrier, std::as_bytes(std::span(frame)));
  (void)wrote;
  carrier->close();
  co_return why ? why : draxo2::SessionError{core::draxo::Code(code)}.err();
}

}  // namespace

Node2::~Node2() {
  // The sessions' ends take them out of the map: end them from a copy.
  const SessionMap running = std::move(*_sessions);
  _sessions->clear();
  for (const auto& [id, session] : running) session->end(runtime::closedError());
}

std::uint64_t Node2::creditProbesSent() const {
  std::uint64_t sent = 0;
  for (const auto& [id, session] : *_sessions) sent += session->creditProbesSent();
  return sent;
}

asio::awaitable<Error> Node2::serveCarrier(std::shared_ptr<runtime::Conn> carrier, NodeSettings settings) {
  // Only these are used across suspensions, so a node let go of meanwhile does no harm.
  const std::shared_ptr<SessionMap> sessions = _sessions;
  runtime::Runtime& rt = _rt;
  std::array<std::uint8_t, draxo2::headerSize> header{};
  auto first = co_await draxo2::readFrame(*carrier, header, false);
  if (!first) {
    carrier->close();
    co_return first.error();
  }
  const std::uint16_t protocolError = core::draxo::ProtocolError.value();
  if (first->type != frameType::fHello) {
    co_return co_await refuse(carrier, protocolError, draxo2::protocolErrorWith("the first frame is not fHello"));
  }
  auto h = readHello(first->body);
  if (!h) co_return co_await refuse(carrier, protocolError, h.error());
  if (settings.handshakeErrorCode != 0) co_return co_await refuse(carrier, settings.handshakeErrorCode, Error());

  std::shared_ptr<Session2> session;
  bool created = false;
  auto found = sessions->find(h->SessionID);
  if (!h->Join) {
    if (found != sessions->end()) {
      co_return co_await refuse(carrier, draxo2::CodeSessionMismatch.value(), Error());
    }
    std::weak_ptr<SessionMap> kept = sessions;
    const std::string id = h->SessionID;
    auto onEnd = [kept, id, &rt] {
      auto map = kept.lock();
      if (!map) return;
      auto it = map->find(id);
      if (it == map->end()) return;
      // Let go of the session only after the call that ended it has returned.
      std::shared_ptr<Session2> keep = std::move(it->second);
      map->erase(it);
      rt.post([keep] {});
    };
    session = std::make_shared<Session2>(rt, settings, chooseSettings(*h, settings), h->RoutingRevision,
                                         std::move(onEnd));
    (*sessions)[id] = session;
    created = true;
  } else {
    if (found == sessions->end() || found->second->ended()) {
      co_return co_await refuse(carrier, draxo2::CodeSessionUnknown.value(), Error());
    }
    session = found->second;
    if (!joinFits(*h, session->chosen())) {
      co_return co_await refuse(carrier, draxo2::CodeSessionMismatch.value(), Error());
    }
  }

  draxo2::settings answer = session->chosen();
  answer.SessionState = std::string(h->Join ? draxo2::kSessionJoined : draxo2::kSessionNew);
  answer.CarrierID = session->nextCarrierId();
  crypto::Bytes frame;
  draxo2::appendFrame(frame, frameType::fSettings, crypto::asBytes(settingsJSON(answer)));
  Error failed = co_await runtime::writeFull(*carrier, std::as_bytes(std::span(frame)));
  if (!failed) {
    auto ready = co_await draxo2::readFrame(*carrier, header, false);
    const auto id = crypto::hexDecode(h->SessionID);
    if (!ready) {
      failed = ready.error();
    } else if (ready->type != frameType::fReady || !id || ready->body != *id) {
      failed = draxo2::protocolErrorWith("no fReady for the session");
    }
  }
  if (failed) {
    carrier->close();
    if (created) session->end(failed);
    co_return failed;
  }
  if (session->ended()) {
    carrier->close();
    co_return session->endError();
  }
  if (created) session->start(session);
  auto joined = session->addCarrier(carrier, h->CarrierRole == draxo2::kStandbyRole);
  co_await session->runCarrier(session, joined);
  co_return session->ended() ? session->endError() : Error();
}

}  // namespace korvel::testing::draxo_node
