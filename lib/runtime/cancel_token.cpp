/*
 * Keeps the shared state behind cancellation tokens and carries out their end. A cancel call, a
 * deadline wake-up and a parent's end all meet in CancelState::end, where the first caller wins
 * and later ones change nothing. A child is tied to its parent by an ordinary callback that holds
 * the child weakly, while the child holds the parent strongly, so the tree has no ownership cycle.
 * Values travel apart from this, in a linked list that tokens share. No path holds the mutexes of
 * two tokens at once, and callbacks run with none held.
 */
#include "lib/runtime/cancel_token.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvel::runtime {

namespace detail {

// One link of the value list. A node is filled before it is shared and not changed afterwards, so
// lookups read it without a lock.
struct TokenValue {
  std::shared_ptr<const TokenValue> parent;
  const void* key = nullptr;
  std::any value;
};

struct CancelState {
  explicit CancelState(bool canEnd) : canEnd(canEnd) {}
  ~CancelState() {
    // Nobody holds this token any more: leave the parent's list and drop the timer, so a
    // long-lived parent does not collect dead children.
    if (parent && parentRegistration) parent->removeCallback(parentRegistration);
    if (wakes && wakeId) wakes->cancel(wakeId);
  }

  // Answers 0 (without running fn) when the token has already ended.
  std::uint64_t addCallback(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    // Checked under the mutex that end() holds while it sets done, so a callback is either stored
    // in time for end() to run it or refused with 0. Ids start at 1 to keep 0 free for that
    // answer.
    if (done) return 0;
    const std::uint64_t id = nextCallbackId++;
    callbacks.emplace(id, std::move(fn));
    return id;
  }

  // Answers false once end() has taken the callbacks out, even if this one has yet to run. It does
  // not wait for a callback that is already running.
  bool removeCallback(std::uint64_t id) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex);
    auto it = callbacks.find(id);
    if (it == callbacks.end()) return false;
    dropped = std::move(it->second);
    callbacks.erase(it);
    return true;
  }

  bool end(const Error& reason, const Error& why) {
    std::map<std::uint64_t, std::function<void()>> toRun;
    std::shared_ptr<CancelState> oldParent;
    std::uint64_t oldRegistration = 0;
    std::shared_ptr<WakeService> oldWakes;
    std::uint64_t oldWake = 0;
    {
      // Declared before the lock and so destroyed after it, once the mutex is free again.
      FinishList finish;
      std::lock_guard lock(mutex);
      if (done) return false;
      done = true;
      doneFlag.store(true, std::memory_order_release);
      err = reason;
      // An empty cause falls back to the reason, so a token that ended always has a cause to show.
      cause = why ? why : reason;
      while (Case* c = waiters.claimFront<Case>()) finish.add(c->core());
      toRun.swap(callbacks);
      oldParent = std::move(parent);
      oldRegistration = std::exchange(parentRegistration, 0);
      oldWakes = std::move(wakes);
      oldWake = std::exchange(wakeId, 0);
    }
    // Runs after this token's mutex is released, because removeCallback takes the parent's. When
    // the parent's own end led here, the entry is already gone and the call finds nothing.
    if (oldParent && oldRegistration) oldParent->removeCallback(oldRegistration);
    if (oldWakes && oldWake) oldWakes->cancel(oldWake);
    // The map is sorted by id, so callbacks run in the order they were registered. Child tokens
    // are among them, which is how an end spreads down the tree on this thread.
    for (auto& [id, fn] : toRun) fn();
    return true;
  }

  const bool canEnd;
  std::mutex mutex;
  bool done = false;
  std::atomic<bool> doneFlag{false};
  Error err;
  Error cause;
  std::optional<time::MonoTime> deadline;
  std::map<std::uint64_t, std::function<void()>> callbacks;
  std::uint64_t nextCallbackId = 1;
  CaseList waiters;
  // While live: the registration on the parent that ends this token with it, and the
  // wake-up of its own deadline.
  std::shared_ptr<CancelState> parent;
  std::uint64_t parentRegistration = 0;
  std::shared_ptr<WakeService> wakes;
  std::uint64_t wakeId = 0;
};

}  // namespace detail

namespace {

const Error& cancelledError() {
  static const Error error = Error::make(ErrorKind::cancelled);
  return error;
}

const Error& deadlineError() {
  static const Error error = Error::make(ErrorKind::deadlineExceeded);
  return error;
}

// One state serves all default-made tokens. Its canEnd is false, so the methods below can answer
// for it without taking a mutex that unrelated code would share.
const std::shared_ptr<detail::CancelState>& backgroundState() {
  static const auto state = std::make_shared<detail::CancelState>(false);
  return state;
}

// The Select case of a token's end.
class TokenDoneCase final : public Case {
 public:
  explicit TokenDoneCase(std::shared_ptr<detail::CancelState> state) : _state(std::move(state)) {}

 protected:
  void arm() override {
    if (!_state->canEnd) return;
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    // Either the case joins the waiters before end() empties that list, or it sees done and
    // finishes at once; the shared mutex leaves no gap between the two.
    if (!_state->done) {
      _state->waiters.pushBack(this);
    } else if (claim()) {
      finish.add(core());
    }
  }
  void disarm() override {
    if (!_state->canEnd) return;
    std::lock_guard lock(_state->mutex);
    _state->waiters.remove(this);
  }

 private:
  std::shared_ptr<detail::CancelState> _state;
};

// Takes the token by value, so the coroutine keeps the state alive while it is suspended.
asio::awaitable<Error> awaitTokenDone(CancelToken token) {
  if (!token.isDone()) {
    Select select;
    select.done(token);
    co_await select.wait();
  }
  co_return token.err();
}

}  // namespace

void CancelFunc::operator()() const { (*this)(Error()); }

void CancelFunc::operator()(Error cause) const {
  if (_state) _state->end(cancelledError(), cause);
}

bool CallbackRegistration::release() {
  if (_id == 0) return false;
  auto state = _state.lock();
  // Clearing the id first makes a second release answer false. The weak pointer means a
  // registration does not keep a token alive.
  const std::uint64_t id = std::exchange(_id, 0);
  return state && state->removeCallback(id);
}

CancelToken::CancelToken() : _state(backgroundState()) {}

WithCancel CancelToken::makeChild(Runtime* rt, std::optional<time::MonoTime> deadline) const {
  auto child = std::make_shared<detail::CancelState>(true);
  std::optional<time::MonoTime> parentDeadline = this->deadline();
  bool ownDeadline = false;
  // Only a deadline strictly earlier than the parent's needs its own wake-up. With a parent ending
  // at 3 s and a request for 5 s, the child reports 3 s and simply ends with its parent.
  if (deadline && (!parentDeadline || *deadline < *parentDeadline)) {
    child->deadline = deadline;
    ownDeadline = true;
  } else {
    child->deadline = parentDeadline;
  }
  CancelToken token(child, _values);
  CancelFunc cancel(child);

  if (_state->canEnd) {
    std::weak_ptr<detail::CancelState> weakChild = child;
    detail::CancelState* parent = _state.get();  // alive while its callbacks run
    auto propagate = [weakChild, parent] {
      auto c = weakChild.lock();
      if (!c) return;
      Error reason, why;
      {
        // This lock cannot deadlock with end(), which lets go of the parent's mutex before it runs
        // callbacks.
        std::lock_guard lock(parent->mutex);
        reason = parent->err;
        why = parent->cause;
      }
      c->end(reason, why);
    };
    const std::uint64_t id = _state->addCallback(propagate);
    // The parent ended before the callback could be stored, so the child is ended here with the
    // parent's error and cause, and no timer is set.
    if (id == 0) {
      propagate();
      return {token, cancel};
    }
    std::lock_guard lock(child->mutex);
    child->parent = _state;
    child->parentRegistration = id;
  }

  // True only when a deadline was passed in, so the null runtime from withCancel() is never used
  // here.
  if (ownDeadline) {
    if (rt->now() >= *deadline) {
      child->end(deadlineError(), Error());
      return {token, cancel};
    }
    std::weak_ptr<detail::CancelState> weakChild = child;
    auto wakes = rt->wakeService();
    const auto id = wakes->scheduleAt(*deadline, [weakChild] {
      if (auto c = weakChild.lock()) c->end(deadlineError(), Error());
    });
    std::lock_guard lock(child->mutex);
    // The child may have ended since the wake-up was scheduled. Then the id is not kept, and a
    // late wake-up finds the child gone or already done.
    if (!child->done) {
      child->wakes = std::move(wakes);
      child->wakeId = id;
    }
  }
  return {token, cancel};
}

WithCancel CancelToken::withCancel() const { return makeChild(nullptr, std::nullopt); }

WithCancel CancelToken::withDeadline(Runtime& rt, time::MonoTime deadline) const {
  return makeChild(&rt, deadline);
}

WithCancel CancelToken::withTimeout(Runtime& rt, time::Duration timeout) const {
  return makeChild(&rt, rt.now() + timeout);
}

WithCancel CancelToken::withoutCancel() const {
  auto state = std::make_shared<detail::CancelState>(true);
  return {CancelToken(state, _values), CancelFunc(state)};
}

CancelToken CancelToken::withAnyValue(const void* key, std::any value) const {
  auto node = std::make_shared<detail::TokenValue>();
  node->parent = _values;
  node->key = key;
  node->value = std::move(value);
  return CancelToken(_state, std::move(node));
}

// Walks from the newest node to the oldest, so a value set again under the same key hides the
// earlier one.
const std::any* CancelToken::findValue(const void* key) const {
  for (const detail::TokenValue* node = _values.get(); node; node = node->parent.get()) {
    if (node->key == key) return &node->value;
  }
  return nullptr;
}

// Reads the flag without the mutex. The flag is raised before err is written, but both happen
// under the mutex, so err() called after a true answer waits for the error.
bool CancelToken::isDone() const { return _state->doneFlag.load(std::memory_order_acquire); }

Error CancelToken::err() const {
  if (!_state->canEnd) return {};
  std::lock_guard lock(_state->mutex);
  return _state->err;
}

Error CancelToken::cause() const {
  if (!_state->canEnd) return {};
  std::lock_guard lock(_state->mutex);
  return _state->cause;
}

std::optional<time::MonoTime> CancelToken::deadline() const {
  if (!_state->canEnd) return std::nullopt;
  std::lock_guard lock(_state->mutex);
  return _state->deadline;
}

bool CancelToken::canEnd() const { return _state->canEnd; }

CallbackRegistration CancelToken::onDone(std::function<void()> fn) const {
  if (!_state->canEnd) return {};
  // Passes a copy, since fn is still needed here when the token has already ended.
  const std::uint64_t id = _state->addCallback(fn);
  if (id == 0) {
    fn();
    return {};
  }
  return CallbackRegistration(_state, id);
}

asio::awaitable<Error> CancelToken::done() const { return awaitTokenDone(*this); }

Error CancelToken::waitBlocking() const {
  if (!_state->canEnd) throw std::logic_error("waiting for a token that can never end");
  if (!isDone()) {
    Select select;
    select.done(*this);
    select.waitBlocking();
  }
  return err();
}

Case& Select::done(CancelToken token) { return add<TokenDoneCase>(std::move(token._state)); }

}  // namespace korvel::runtime
