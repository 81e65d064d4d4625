#include "native/draxo/core/session/session_reader.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {

asio::awaitable<void> Session::reader(std::shared_ptr<Session> s) {
  for (;;) {
    runtime::Result<Frame> frame = co_await ReadFrame(*s->carrier, s->limits.MaxPayload, true);
    if (!frame) {
      s->fail(frame.error());
      co_return;
    }
    if (auto failed = s->handle(std::move(*frame))) {
      s->fail(failed);
      co_return;
    }
  }
}

// Applies one frame under the lock; what has to queue frames, reset or remove flows runs
// after the lock is released. Nothing here waits.
runtime::Error Session::handle(Frame frame) {
  handled after;
  runtime::Error failed;
  {
    std::lock_guard lock(mu);
    wireReceived += HeaderSize + frame.Payload.size();
    lastReceived = rt.now();
    ++framesReceived;
    if (!frameCost.admit(lastReceived, frame.Payload.size())) {
      failed = protocolErrorWith("peer frame cost ceiling: more than " +
                                 std::to_string(frameCost.rates().perSecond) +
                                 " frames a second beyond what their bytes pay for");
    } else if (known(frame.Type)) {
      failed = frame.FlowID == 0 ? handleSessionLocked(frame, after) : handleFlowLocked(frame, after);
    }
  }
  if (failed) return failed;
  for (auto& [control, owner] : after.controls) controlOwned(std::move(control), std::move(owner));
  for (const auto& flow : after.resets) flow->abort(ProtocolError);
  for (const auto& flow : after.removals) remove(flow);
  return {};
}

runtime::Error Session::handleSessionLocked(Frame& frame, handled& after) {
  const crypto::ByteView payload = frame.Payload.view();
  switch (frame.Type) {
    case Type::Ping:
      after.controls.emplace_back(Frame{Type::Pong, 0, 0, frame.Payload}, nullptr);
      return {};
    case Type::Pong:
      return handlePongLocked(payload);
    case Type::GoAway:
      if (peerGoAway) return protocolErrorWith("second GoAway");
      peerGoAway = true;
      draining = true;
      armGoAway(codeFromPayload(payload), std::min(goAwayDelayMs(payload), kMaxGoAwayDelayMs));
      return {};
    case Type::SessionError:
      return codeFromPayload(payload).err();
    case Type::ConnectionCredit: {
      const std::uint64_t grant = counterFromPayload(payload);
      if (grant < sendLimit || grant < sent || grant - sent > limits.ConnectionWindow)
        return protocolErrorWith("connection credit");
      sendLimit = grant;
      signalSharedLocked();
      return {};
    }
    default:
      return protocolErrorWith("session frame after the exchange");
  }
}

// After the delay the session ends with the GoAway's code; until then flows go on and no
// new one opens.
void Session::armGoAway(Code code, std::uint32_t delayMs) {
  std::weak_ptr<Session> weak = shared_from_this();
  goAwayWake = rt.scheduleAt(rt.now() + std::chrono::milliseconds(delayMs), [weak, code] {
    if (auto s = weak.lock()) s->fail(code.err());
  });
}

}  // namespace korvel::core::draxo
