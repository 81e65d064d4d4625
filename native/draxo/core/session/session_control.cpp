#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo {
namespace {

bool coalesced(Type type) {
  return type == Type::Ping || type == Type::ConnectionCredit || type == Type::FlowCredit;
}

}  // namespace

void Session::control(Frame frame) { controlOwned(std::move(frame), nullptr); }

void Session::controlOwned(Frame frame, std::shared_ptr<Flow> owner) {
  if (coalesced(frame.Type)) {
    std::lock_guard lock(mu);
    controlLocked(frame);
    return;
  }
  outbound item{std::move(frame), std::nullopt, std::move(owner)};
  if (controls.trySendFrom(item) == runtime::SendStatus::full &&
      overflow.trySendFrom(item) == runtime::SendStatus::full) {
    // Our own answers to the node (pongs, resets, acknowledgements) pile up because the
    // node does not read them while it keeps asking for more.
    fail(codeErrorAbout(LimitExceeded, "control frames for the node beyond " +
                                           std::to_string(kControlQueue + kOverflowQueue) +
                                           " queued: the node does not read our answers while it sends requests"));
  }
}

// Ping and credit grants are state, not queued frames: only the newest value is written,
// when the writer turns to it.
void Session::controlLocked(const Frame& frame) {
  const std::uint64_t value = counterFromPayload(frame.Payload.view());
  switch (frame.Type) {
    case Type::Ping:
      if (value == pingToken) pingPending = true;
      break;
    case Type::ConnectionCredit:
      creditPending = std::max(creditPending, value);
      break;
    case Type::FlowCredit: {
      auto found = flows.find(frame.FlowID);
      if (found != flows.end() && !found->second->terminal) {
        found->second->creditPending = std::max(found->second->creditPending, value);
        creditDue.insert(frame.FlowID);
      }
      break;
    }
    default:
      throw std::logic_error("only pings and credit grants are coalesced");
  }
  wakeStateLocked();
}

void Session::wakeStateLocked() { stateWake.post(); }

void Session::signalSharedLocked() { sharedChanged.notify(); }

asio::awaitable<void> Session::drainOverflow(std::shared_ptr<Session> s) {
  for (;;) {
    runtime::Result<outbound> item = co_await s->overflow.recv(s->ctx);
    if (!item) co_return;
    runtime::Error moved = co_await s->controls.send(std::move(*item), s->ctx);
    if (moved) co_return;
  }
}

}  // namespace korvel::core::draxo
