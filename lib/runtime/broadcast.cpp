#include "lib/runtime/broadcast.h"

#include "lib/runtime/runtime.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace korvel::runtime {

namespace detail {
struct BroadcastState {
  std::mutex mutex;
  // Written under the mutex; read without it by generation().
  std::atomic<std::uint64_t> generation{0};
  CaseList waiters;
};
}  // namespace detail

namespace {

asio::awaitable<Result<std::uint64_t>> awaitChange(Broadcast broadcast, std::uint64_t seen, Runtime* rt,
                                                   std::optional<time::MonoTime> deadline, CancelToken token) {
  const std::uint64_t now = broadcast.generation();
  if (now != seen) co_return now;
  if (token.isDone()) co_return token.err();
  Select select;
  select.done(token);
  auto& changed = select.change(broadcast, seen);
  if (deadline) select.at(*rt, *deadline);
  co_await select.wait();
  if (changed.fired()) co_return changed.generation;
  if (token.isDone()) co_return token.err();
  co_return Error::make(ErrorKind::deadlineExceeded);
}

}  // namespace

ChangeCase::ChangeCase(std::shared_ptr<detail::BroadcastState> state, std::uint64_t seen)
    : _state(std::move(state)), _seen(seen) {}

void ChangeCase::arm() {
  detail::FinishList finish;
  std::lock_guard lock(_state->mutex);
  const std::uint64_t now = _state->generation.load(std::memory_order_relaxed);
  if (now == _seen) {
    _state->waiters.pushBack(this);
  } else if (claim()) {
    generation = now;
    finish.add(core());
  }
}

void ChangeCase::disarm() {
  std::lock_guard lock(_state->mutex);
  _state->waiters.remove(this);
}

Broadcast::Broadcast() : _state(std::make_shared<detail::BroadcastState>()) {}

std::uint64_t Broadcast::generation() const { return _state->generation.load(std::memory_order_acquire); }

void Broadcast::notify() {
  detail::FinishList finish;
  std::lock_guard lock(_state->mutex);
  const std::uint64_t now = _state->generation.load(std::memory_order_relaxed) + 1;
  _state->generation.store(now, std::memory_order_release);
  while (auto* c = _state->waiters.claimFront<ChangeCase>()) {
    c->generation = now;
    finish.add(c->core());
  }
}

asio::awaitable<Result<std::uint64_t>> Broadcast::waitChange(std::uint64_t seen, CancelToken token) const {
  return awaitChange(*this, seen, nullptr, std::nullopt, std::move(token));
}

asio::awaitable<Result<std::uint64_t>> Broadcast::waitChangeUntil(std::uint64_t seen, Runtime& rt,
                                                                  time::MonoTime deadline, CancelToken token) const {
  return awaitChange(*this, seen, &rt, deadline, std::move(token));
}

ChangeCase& Select::change(Broadcast broadcast, std::uint64_t seen) {
  return add<ChangeCase>(std::move(broadcast._state), seen);
}

}  // namespace korvel::runtime
