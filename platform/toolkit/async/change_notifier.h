#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvel::toolkit::async {

namespace detail {
struct ChangeNotifierState;
}

class ChangeNotifier;

// Removes its listener when destroyed (or on reset()). Safe to outlive the notifier.
class ListenerHandle {
 public:
  ListenerHandle() = default;
  ListenerHandle(ListenerHandle&& other) noexcept;
  ListenerHandle& operator=(ListenerHandle&& other) noexcept;
  ListenerHandle(const ListenerHandle&) = delete;
  ListenerHandle& operator=(const ListenerHandle&) = delete;
  ~ListenerHandle() { reset(); }

  void reset();
  // Lets the listener stay for the notifier's lifetime; the handle becomes empty.
  void release();
  explicit operator bool() const { return _id != 0; }

 private:
  friend class ChangeNotifier;
  ListenerHandle(std::weak_ptr<detail::ChangeNotifierState> state, std::uint64_t id)
      : _state(std::move(state)), _id(id) {}

  std::weak_ptr<detail::ChangeNotifierState> _state;
  std::uint64_t _id = 0;
};

// Something observable that says "I changed" to a list of listeners, synchronously, on the
// executor's thread (no locks: app state lives on one thread).
//
// One notification pass calls the listeners present when it started, in the order they were
// added. A listener removed during the pass is not called afterwards in it; one added during
// the pass waits for the next pass. A listener may dispose or even destroy the notifier: the
// pass then stops. A listener's exception ends the pass and reaches notifyListeners()'s caller.
class ChangeNotifier {
 public:
  using ListenerId = std::uint64_t;

  ChangeNotifier();
  virtual ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Adds a listener; the same callable added twice is called twice. Throws StateError
  // once disposed (listening to a dead object is a bug).
  ListenerId addListener(std::function<void()> listener);
  // The same, with a handle that removes the listener when it goes.
  ListenerHandle addScopedListener(std::function<void()> listener);
  // Unknown or already removed ids are ignored.
  void removeListener(ListenerId id);

  bool hasListeners() const;
  // Ends the notifier: listeners are dropped and later notifications do nothing.
  void dispose();
  bool isDisposed() const;

  // Calls the listeners (see above). Does nothing once disposed.
  void notifyListeners();

 private:
  std::shared_ptr<detail::ChangeNotifierState> _state;
};

}  // namespace korvel::toolkit::async
