#pragma once

#include "lib/runtime/wait_core.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvel::runtime {

class Select;
class CancelToken;
class WakeSignal;
class Broadcast;
class Timer;
class Ticker;
class Runtime;
template <class T>
class Chan;
template <class T>
class RecvCase;
template <class T>
class SendCase;
class ChangeCase;

namespace detail {
class CaseList;
class ParkedWaits;
}  // namespace detail

// One alternative of a Select. After the wait, fired() tells whether this one was taken;
// the source-specific subclasses (RecvCase, ChangeCase, ...) then hold what it delivered.
class Case {
 public:
  Case() = default;
  Case(const Case&) = delete;
  Case& operator=(const Case&) = delete;
  virtual ~Case() = default;

  std::size_t index() const { return static_cast<std::size_t>(_index); }
  bool fired() const { return _core && _core->winner() == _index; }

 protected:
  // Registers with the source, or claims at once when the source is ready. Called once.
  virtual void arm() = 0;
  // Unregisters (idempotent; the Select calls it for every case after the wait).
  virtual void disarm() = 0;

  // Under the source's mutex: takes the wait for this case.
  bool claim() { return _core->claim(_index); }

 public:
  // For sources: the wait to finish (FinishList) once this case was claimed.
  detail::WaitCore* core() const { return _core; }

 private:
  friend class Select;
  friend class detail::CaseList;

  detail::WaitCore* _core = nullptr;
  int _index = 0;
  // Intrusive link in the source's waiter list, guarded by the source's mutex.
  Case* _prev = nullptr;
  Case* _next = nullptr;
  bool _linked = false;
};

namespace detail {

// A source's waiting cases, oldest first (FIFO wake order), guarded by the source's mutex.
class CaseList {
 public:
  bool empty() const { return _head == nullptr; }
  void pushBack(Case* c) {
    c->_prev = _tail;
    c->_next = nullptr;
    if (_tail) {
      _tail->_next = c;
    } else {
      _head = c;
    }
    _tail = c;
    c->_linked = true;
  }
  Case* popFront() {
    Case* c = _head;
    if (c) remove(c);
    return c;
  }
  void remove(Case* c) {
    if (!c->_linked) return;
    (c->_prev ? c->_prev->_next : _head) = c->_next;
    (c->_next ? c->_next->_prev : _tail) = c->_prev;
    c->_prev = c->_next = nullptr;
    c->_linked = false;
  }
  // Pops cases until one is claimed for its waiter (the others belonged to waits already
  // taken by another source and are dropped). nullptr when none could be claimed.
  template <class C>
  C* claimFront() {
    while (Case* c = popFront()) {
      if (c->claim()) return static_cast<C*>(c);
    }
    return nullptr;
  }

 private:
  Case* _head = nullptr;
  Case* _tail = nullptr;
};

}  // namespace detail

// Waits for the first of several things: a channel receive or send, a wake signal, a
// broadcast change, a token's end, a timer, a deadline. Exactly one case is taken; an item
// that a case did not take stays in its source (a channel keeps its value, a wake signal
// stays posted). When several are ready at once, the one added first wins, so put the
// token first where cancellation should take priority.
//
//   Select sel;
//   auto& got = sel.recv(results);
//   auto& stop = sel.done(token);
//   sel.after(rt, 300ms);
//   std::size_t which = co_await sel.wait();
//   if (got.fired()) use(*got.value);
//
// A Select is used for one wait and must stay where it is until that wait ends (keep it on
// the coroutine's frame). Cases registered with sources are removed when the wait ends.
// A coroutine still parked in a wait when its io_context is destroyed is destroyed with it
// (its frame unwinds), as with any pending Asio operation. The wait does not answer Asio's
// per-operation cancellation: end it through a token case.
class Select {
 public:
  Select() = default;
  Select(const Select&) = delete;
  Select& operator=(const Select&) = delete;
  ~Select();

  template <class T>
  RecvCase<T>& recv(Chan<T> chan);  // chan.h
  template <class T>
  SendCase<T>& send(Chan<T> chan, T item);  // chan.h
  Case& wake(WakeSignal signal);                          // wake_signal.h: consumes the post
  ChangeCase& change(Broadcast broadcast, std::uint64_t seen);  // broadcast.h
  Case& done(CancelToken token);                          // cancel_token.h
  Case& timer(Timer timer);                               // timer.h: consumes the fire
  Case& tick(Ticker ticker);                              // ticker.h: consumes the tick
  Case& at(Runtime& rt, time::MonoTime deadline);         // timer.h
  Case& after(Runtime& rt, time::Duration delay);         // timer.h

  // Any Case subclass: sources add their own.
  template <class C, class... Args>
  C& add(Args&&... args) {
    auto c = std::make_unique<C>(std::forward<Args>(args)...);
    C& ref = *c;
    ref._core = &_core;
    ref._index = static_cast<int>(_cases.size());
    _cases.push_back(std::move(c));
    return ref;
  }

  std::size_t size() const { return _cases.size(); }

  // Suspends until one case is taken and answers its index. Resumes on the coroutine's own
  // executor, never inline in the thread that satisfied it.
  asio::awaitable<std::size_t> wait();
  // The same from a thread outside any runtime (blocks it).
  std::size_t waitBlocking();
  // Takes a case that is ready now, or answers nullopt without waiting.
  std::optional<std::size_t> poll();

 private:
  void begin();
  void armAll();
  void disarmAll();

  detail::WaitCore _core;
  std::vector<std::unique_ptr<Case>> _cases;
  bool _started = false;
  detail::ParkedWaits* _parkedIn = nullptr;
};

}  // namespace korvel::runtime
