/*
 * Turns writes into frames on the session's data queue and ends the write side with a FIN frame. A
 * write takes the flow's writeActive mark, splits its bytes, reserves credit from both the session
 * and the flow for each frame, then queues it. closeWrite takes the same mark, so its FIN is
 * queued behind the frames of writes that came before, and then waits for the result of writing
 * it. The waiting loops note what they saw under the session's mutex, sleep outside it and check
 * again on waking.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

// Gives the write side back when a writer leaves, however it leaves.
struct WriteHold {
  Flow* flow;
  void (*release)(Flow*);
  ~WriteHold() { release(flow); }
};

}  // namespace

asio::awaitable<runtime::IoResult> Flow::write(std::span<const std::byte> bytes) {
  return writeAll(shared_from_this(), bytes);
}

asio::awaitable<runtime::Error> Flow::CloseWrite() { return closeWrite(shared_from_this()); }

// Only starts the half-close: errors known now are returned, while one that the spawned coroutine
// meets later does not reach this caller.
runtime::Error Flow::closeWrite() {
  {
    std::lock_guard lock(s->mu);
    if (s->err) return s->err;
    if (udp || opening || terminal) return runtime::closedError();
    if (localFIN) return runtime::Error();
  }
  s->tasks.spawn(closeWrite(shared_from_this()));
  return runtime::Error();
}

void* Flow::findCapability(const std::type_info& type) {
  if (udp) return nullptr;
  return runtime::detail::offerCapability<runtime::HalfCloser>(this, type);
}

// On success the caller owns writeActive and must give it back with unlockWrite, which WriteHold
// does. Waiters have no fixed order: whichever checks first after a change gets the mark.
asio::awaitable<runtime::Error> Flow::lockWrite(std::shared_ptr<Flow> f) {
  Session& s = *f->s;
  for (;;) {
    seenMarks seen;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(s.mu);
      if (s.err) co_return s.err;
      if (f->terminal) co_return runtime::closedError();
      if (f->deadlinePassedLocked(f->writeDeadline)) co_return runtime::deadlineError();
      if (!f->writeActive) {
        f->writeActive = true;
        co_return runtime::Error();
      }
      seen = f->seenLocked(false);
      deadline = f->writeDeadline;
    }
    if (auto failed = co_await waitWriteChange(f, seen, deadline)) co_return failed;
  }
}

void Flow::unlockWrite() {
  std::lock_guard lock(s->mu);
  writeActive = false;
  changed.notify();
}

// The count in the answer covers the frames already queued, so together with an error it tells how
// much was accepted.
asio::awaitable<runtime::IoResult> Flow::writeAll(std::shared_ptr<Flow> f, std::span<const std::byte> bytes) {
  if (auto failed = co_await lockWrite(f)) co_return runtime::IoResult{0, failed};
  WriteHold hold{f.get(), [](Flow* flow) { flow->unlockWrite(); }};
  Session& s = *f->s;
  if (f->udp && bytes.size() > s.limits.MaxDatagram) co_return runtime::IoResult{0, LimitExceeded.err()};

  std::size_t done = 0;
  bool first = true;
  // The first flag lets an empty datagram through as one frame; an empty TCP write sends nothing.
  while (done < bytes.size() || (f->udp && first)) {
    first = false;
    // With MaxTCPData at 16384, a 40000-byte TCP write goes out as 16384, 16384 and 7232 bytes,
    // each paying HeaderSize on top. A datagram is never split.
    const std::size_t slice = f->udp ? bytes.size() : std::min<std::size_t>(s.limits.MaxTCPData, bytes.size() - done);
    const std::uint64_t cost = slice + HeaderSize;
    for (;;) {
      seenMarks seen;
      time::MonoTime deadline{};
      {
        std::lock_guard lock(s.mu);
        if (s.err) co_return runtime::IoResult{done, s.err};
        if (f->err) co_return runtime::IoResult{done, f->err};
        if (f->localFIN || f->terminal || f->opening) co_return runtime::IoResult{done, runtime::closedError()};
        if (f->deadlinePassedLocked(f->writeDeadline)) co_return runtime::IoResult{done, runtime::deadlineError()};
        // The min keeps the unsigned subtraction from wrapping when more was sent than the limit.
        // With a limit of 65536 and 65000 sent, 536 are left, so a 1000-byte slice has to wait.
        const bool sessionRoom = s.sendLimit - std::min(s.sent, s.sendLimit) >= cost;
        if (sessionRoom && f->sendLimit - std::min(f->sent, f->sendLimit) >= cost) {
          // Check and reservation happen under one lock, so two flows cannot spend the same
          // session credit.
          s.sent += cost;
          f->sent += cost;
          f->lastActivity = s.rt.now();
          break;
        }
        // Short of the session's credit, the writer waits for it too; short of the flow's
        // alone, for the flow's grant.
        seen = f->seenLocked(!sessionRoom);
        deadline = f->writeDeadline;
      }
      if (auto failed = co_await waitWriteChange(f, seen, deadline)) co_return runtime::IoResult{done, failed};
    }

    PayloadBuffer payload = acquirePayloadBuffer(slice);
    if (slice > 0) std::memcpy(payload.writable().data(), bytes.data() + done, slice);
    payload.resize(slice);
    Frame frame{f->udp ? Type::Datagram : Type::Data, 0, f->id, std::move(payload)};
    // The frame is copied into the item because unreserve still needs it after the item has been
    // moved away.
    outbound item{frame, std::nullopt, nullptr};
    if (auto failed = co_await enqueue(f, std::move(item))) {
      s.unreserve(frame);
      co_return runtime::IoResult{done, failed};
    }
    done += slice;
    if (f->udp) break;
  }
  co_return runtime::IoResult{done, {}};
}

asio::awaitable<runtime::Error> Flow::enqueue(std::shared_ptr<Flow> f, outbound item) {
  Session& s = *f->s;
  for (;;) {
    seenMarks seen;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(s.mu);
      if (s.err) co_return s.err;
      if (f->err) co_return f->err;
      if (f->ctx.isDone() || f->terminal) co_return runtime::closedError();
      if (f->deadlinePassedLocked(f->writeDeadline)) co_return runtime::deadlineError();
      switch (s.data.trySendFrom(item)) {
        case runtime::SendStatus::sent:
          co_return runtime::Error();
        case runtime::SendStatus::closed:
          co_return runtime::closedError();
        case runtime::SendStatus::full:
          break;
      }
      ++s.dataWaiters;
      seen = f->seenLocked(true);
      deadline = f->writeDeadline;
    }
    runtime::Error waited = co_await waitWriteChange(f, seen, deadline);
    {
      std::lock_guard lock(s.mu);
      --s.dataWaiters;
    }
    if (waited) co_return waited;
  }
}

asio::awaitable<runtime::Error> Flow::closeWrite(std::shared_ptr<Flow> f) {
  if (auto failed = co_await lockWrite(f)) co_return failed;
  WriteHold hold{f.get(), [](Flow* flow) { flow->unlockWrite(); }};
  Session& s = *f->s;
  {
    std::lock_guard lock(s.mu);
    if (s.err) co_return s.err;
    if (f->udp || f->opening || f->terminal) co_return runtime::closedError();
    if (f->localFIN) co_return runtime::Error();
    // Set before the FIN is queued, so that a writer waiting for the mark then gets a closed error
    // instead of adding data behind the FIN.
    f->localFIN = true;
  }
  // Room for one result lets it be posted even after this coroutine has stopped waiting.
  runtime::Chan<runtime::Error> written(1);
  outbound fin{Frame{Type::FIN, 0, f->id, PayloadBuffer()}, written, nullptr};
  runtime::Error failed = co_await enqueue(f, std::move(fin));
  if (!failed) failed = co_await waitWrite(f, written);
  if (failed) f->abort(Cancelled);
  co_return failed;
}

asio::awaitable<runtime::Error> Flow::waitWrite(std::shared_ptr<Flow> f, runtime::Chan<runtime::Error> done) {
  Session& s = *f->s;
  for (;;) {
    std::uint64_t seen = 0;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(s.mu);
      seen = f->changed.generation();
      deadline = f->writeDeadline;
      if (f->deadlinePassedLocked(deadline)) co_return runtime::deadlineError();
    }
    runtime::Select select;
    auto& result = select.recv(done);
    auto& ended = select.done(f->ctx);
    select.change(f->changed, seen);
    // The deadline's own wake is not tested below: the loop goes round and the check under the
    // lock answers it. A zero deadline sets no timer.
    if (deadline != time::MonoTime{}) select.at(s.rt, deadline);
    co_await select.wait();
    f->wakeups.fetch_add(1, std::memory_order_relaxed);
    if (result.fired()) co_return result.value ? std::move(*result.value) : runtime::closedError();
    if (ended.fired()) {
      // The result and the end of the flow may come together; a result already posted wins over
      // the closed error.
      if (auto early = done.tryRecv()) co_return std::move(*early);
      co_return runtime::closedError();
    }
  }
}

}  // namespace korvel::core::draxo
