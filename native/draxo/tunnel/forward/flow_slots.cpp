/*
 * Holds each free slot as one byte in a channel: taking a slot receives a byte, giving it back
 * sends one, and waiting is a suspended receive. Every way in starts with take() and differs in
 * what it does when the set is full. An admitted caller owes one release().
 */
#include "native/draxo/tunnel/forward/flow_slots.h"

#include "lib/runtime/error.h"

namespace korvel::core::tunnel {

FlowSlots::FlowSlots(std::size_t count) : _free(count) {
  for (std::size_t i = 0; i < count; ++i) (void)_free.trySend(char{1});
}

void FlowSlots::slotDenied(const runtime::CancelToken& token) {
  if (runtime::is(token.err(), runtime::ErrorKind::deadlineExceeded)) {
    _slotDeadline.fetch_add(1);
  } else {
    _slotCanceled.fetch_add(1);
  }
}

void FlowSlots::giveBack() { (void)_free.trySend(char{1}); }

FlowSlots::Take FlowSlots::take(const runtime::CancelToken& token) {
  if (token.isDone()) {
    slotDenied(token);
    return Take::denied;
  }
  if (!_free.tryRecv()) return Take::full;
  // The token may end between the first check and the receive; the slot then goes back, or it
  // would be lost.
  if (token.isDone()) {
    giveBack();
    slotDenied(token);
    return Take::denied;
  }
  _live.fetch_add(1);
  return Take::admitted;
}

bool FlowSlots::tryReserve(const runtime::CancelToken& token) {
  const Take t = take(token);
  if (t == Take::full) {
    _slotFull.fetch_add(1);
    _refused.fetch_add(1);
  }
  return t == Take::admitted;
}

bool FlowSlots::tryReserveOrTakeOver(const runtime::CancelToken& token, const std::function<bool()>& takeOver) {
  const Take t = take(token);
  if (t != Take::full) return t == Take::admitted;
  if (takeOver && takeOver()) {
    // The slot passes from one flow to the other without going through _free, so _live stays as it
    // is.
    _takenOver.fetch_add(1);
    return true;
  }
  _slotFull.fetch_add(1);
  _refused.fetch_add(1);
  return false;
}

asio::awaitable<bool> FlowSlots::reserveSlot(runtime::CancelToken token, bool wait) {
  if (!wait) co_return tryReserve(token);
  const Take t = take(token);
  if (t != Take::full) co_return t == Take::admitted;
  _waiting.fetch_add(1);
  auto receiving = _free.recv(token);
  auto got = co_await std::move(receiving);
  _waiting.fetch_sub(1);
  if (!got) {
    slotDenied(token);
    _refused.fetch_add(1);
    co_return false;
  }
  if (token.isDone()) {
    giveBack();
    slotDenied(token);
    co_return false;
  }
  _live.fetch_add(1);
  co_return true;
}

void FlowSlots::release() {
  // A waiter that gets the freed slot raises _live again, so dropping it first keeps the count
  // within the capacity.
  _live.fetch_sub(1);
  giveBack();
}

}  // namespace korvel::core::tunnel
