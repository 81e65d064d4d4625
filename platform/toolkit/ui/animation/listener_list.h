#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

// The listeners of an animation (value listeners: ListenerList<>; status listeners:
// ListenerList<AnimationStatus>).
//
// One notification pass calls the listeners present when it started, in the order they
// were added; a listener removed during the pass is not called afterwards in it, one added
// during the pass waits for the next. A listener may destroy the list's owner: the pass
// then stops. An exception escaping a listener goes to the unhandled-error handler and the
// pass goes on, so one faulty view does not freeze the others' animations.
template <class... Args>
class ListenerList {
 public:
  using Id = std::uint64_t;
  using Listener = std::function<void(Args...)>;

  ListenerList() : _state(std::make_shared<State>()) {}
  ~ListenerList() { clear(); }
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  Id add(Listener listener) {
    const Id id = _state->nextId++;
    _state->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(listener)}));
    return id;
  }

  // Unknown or already removed ids are ignored.
  void remove(Id id) {
    auto& entries = _state->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
    if (it == entries.end()) return;
    (*it)->removed = true;  // a pass in progress holds its own copy of the entry
    entries.erase(it);
  }

  void clear() {
    for (auto& entry : _state->entries) entry->removed = true;
    _state->entries.clear();
  }

  bool empty() const { return _state->entries.empty(); }
  std::size_t size() const { return _state->entries.size(); }

  void notify(Args... args) const {
    const auto state = _state;  // keeps what the pass reads alive if the owner goes
    if (state->entries.empty()) return;
    const auto pass = state->entries;
    for (const auto& entry : pass) {
      if (entry->removed) continue;
      try {
        entry->fn(args...);
      } catch (...) {
        async::reportUnhandledError(std::current_exception(), "animation listener");
      }
    }
  }

 private:
  struct Entry {
    Id id;
    Listener fn;
    bool removed = false;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
    Id nextId = 1;
  };

  std::shared_ptr<State> _state;
};

}  // namespace korvel::toolkit::ui
