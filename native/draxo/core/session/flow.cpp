#include "native/draxo/core/session/flow.h"

#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {

Flow::Flow(std::shared_ptr<Session> session, std::uint64_t flowId, bool isUdp, runtime::WithCancel context)
    : s(std::move(session)), id(flowId), udp(isUdp), ctx(std::move(context.token)), cancel(std::move(context.cancel)) {}

runtime::Error Flow::close() {
  abort(Normal);
  return {};
}

void Flow::abort(Code code) {
  {
    std::lock_guard lock(s->mu);
    if (terminal) return;
    terminal = true;
    err = code == Normal ? runtime::closedError() : code.err();
    auto registered = s->flows.find(id);
    if (registered != s->flows.end() && registered->second.get() == this) {
      resetSent = true;
      ++s->resetFlows;
    }
    s->discardLocked(*this);
    cancel();
    changed.notify();
  }
  s->controlOwned(Frame{Type::Reset, 0, id, PayloadBuffer::copyOf(codePayload(code))}, shared_from_this());
}

void Flow::finish() {
  bool peerDone = false;
  {
    std::lock_guard lock(s->mu);
    if (terminal || !finWritten || !remoteFIN || !queue.empty() || readPending != 0 || closeSent) return;
    closeSent = true;
    terminal = true;
    peerDone = peerTerminal;
  }
  s->control(Frame{Type::Close, 0, id, PayloadBuffer()});
  if (peerDone) s->remove(shared_from_this());
}

runtime::ConnAddress Flow::localAddress() const {
  std::lock_guard lock(s->mu);
  return runtime::ConnAddress::named(udp ? "udp" : "tcp", bound.String());
}

runtime::ConnAddress Flow::remoteAddress() const {
  std::lock_guard lock(s->mu);
  return runtime::ConnAddress::named(udp ? "udp" : "tcp", remote.String());
}

runtime::Error Flow::setReadDeadline(time::MonoTime at) {
  std::lock_guard lock(s->mu);
  readDeadline = at;
  changed.notify();
  return {};
}

runtime::Error Flow::setWriteDeadline(time::MonoTime at) {
  std::lock_guard lock(s->mu);
  writeDeadline = at;
  changed.notify();
  return {};
}

runtime::Error Flow::endedLocked() const {
  if (err) return err;
  return runtime::closedError();
}

bool Flow::deadlinePassedLocked(time::MonoTime deadline) const {
  return deadline != time::MonoTime{} && s->rt.now() >= deadline;
}

Flow::seenMarks Flow::seenLocked(bool shared) const {
  seenMarks seen{changed.generation(), std::nullopt};
  if (shared) seen.session = s->sharedChanged.generation();
  return seen;
}

asio::awaitable<runtime::Error> Flow::wait(std::shared_ptr<Flow> f, seenMarks seen, time::MonoTime deadline) {
  const bool bounded = deadline != time::MonoTime{};
  if (bounded && f->s->rt.now() >= deadline) co_return runtime::deadlineError();
  runtime::Select select;
  auto& ended = select.done(f->ctx);
  auto& changed = select.change(f->changed, seen.flow);
  runtime::ChangeCase* shared = seen.session ? &select.change(f->s->sharedChanged, *seen.session) : nullptr;
  if (bounded) select.at(f->s->rt, deadline);
  co_await select.wait();
  f->wakeups.fetch_add(1, std::memory_order_relaxed);
  if (ended.fired()) {
    // What ends a flow (the peer's FIN and Close, a Reset's code, the session's error) is
    // set under the session's lock together with the cancel and a change signal, and the
    // token can win the wait before the change does. When the state moved since the
    // caller looked, the caller looks again, so the end reads as what it is: end of
    // stream, the code, or closed.
    std::lock_guard lock(f->s->mu);
    if (f->changed.generation() != seen.flow) co_return runtime::Error();
    co_return runtime::closedError();
  }
  if (changed.fired() || (shared && shared->fired())) co_return runtime::Error();
  co_return runtime::deadlineError();
}

asio::awaitable<runtime::Error> Flow::waitWriteChange(std::shared_ptr<Flow> f, seenMarks seen,
                                                      time::MonoTime deadline) {
  runtime::Error waited = co_await wait(f, seen, deadline);
  if (!waited || !runtime::is(waited, runtime::deadlineError())) co_return waited;
  bool stillPassed = true;
  {
    std::lock_guard lock(f->s->mu);
    stillPassed = f->deadlinePassedLocked(f->writeDeadline);
  }
  // A deadline cleared or moved on meanwhile lets the writer look again.
  co_return stillPassed ? waited : runtime::Error();
}

}  // namespace korvel::core::draxo
