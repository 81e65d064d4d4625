#include "platform/toolkit/async/change_notifier.h"

#include "platform/toolkit/async/exceptions.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace korvel::toolkit::async {

namespace detail {

struct ChangeNotifierEntry {
  std::uint64_t id;
  std::function<void()> fn;
  bool removed = false;
};

struct ChangeNotifierState {
  std::vector<std::shared_ptr<ChangeNotifierEntry>> entries;
  std::uint64_t nextId = 1;
  bool disposed = false;

  void remove(std::uint64_t id) {
    auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
    if (it == entries.end()) return;
    // A pass in progress holds its own copy of the entry and checks this flag.
    (*it)->removed = true;
    entries.erase(it);
  }
};

}  // namespace detail

ListenerHandle::ListenerHandle(ListenerHandle&& other) noexcept
    : _state(std::move(other._state)), _id(std::exchange(other._id, 0)) {}

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept {
  if (this != &other) {
    reset();
    _state = std::move(other._state);
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

void ListenerHandle::reset() {
  if (_id == 0) return;
  if (auto state = _state.lock()) state->remove(_id);
  release();
}

void ListenerHandle::release() {
  _state.reset();
  _id = 0;
}

ChangeNotifier::ChangeNotifier() : _state(std::make_shared<detail::ChangeNotifierState>()) {}

ChangeNotifier::~ChangeNotifier() { dispose(); }

ChangeNotifier::ListenerId ChangeNotifier::addListener(std::function<void()> listener) {
  if (_state->disposed) throw StateError("ChangeNotifier: addListener after dispose");
  const auto id = _state->nextId++;
  _state->entries.push_back(
      std::make_shared<detail::ChangeNotifierEntry>(detail::ChangeNotifierEntry{id, std::move(listener)}));
  return id;
}

ListenerHandle ChangeNotifier::addScopedListener(std::function<void()> listener) {
  const auto id = addListener(std::move(listener));
  return ListenerHandle(_state, id);
}

void ChangeNotifier::removeListener(ListenerId id) { _state->remove(id); }

bool ChangeNotifier::hasListeners() const { return !_state->entries.empty(); }

void ChangeNotifier::dispose() {
  auto& state = *_state;
  if (state.disposed) return;
  state.disposed = true;
  for (auto& entry : state.entries) entry->removed = true;
  state.entries.clear();
}

bool ChangeNotifier::isDisposed() const { return _state->disposed; }

void ChangeNotifier::notifyListeners() {
  // Both copies keep what the pass touches alive even if a listener destroys `this`.
  const auto state = _state;
  if (state->disposed || state->entries.empty()) return;
  const auto pass = state->entries;
  for (const auto& entry : pass) {
    if (entry->removed) continue;
    entry->fn();
    if (state->disposed) return;
  }
}

}  // namespace korvel::toolkit::async
