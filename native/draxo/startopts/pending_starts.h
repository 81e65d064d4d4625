#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace korvel::core::startopts {

// The tunnel starts in progress: start number to the action that cancels it. A start adds
// itself before it dials and removes itself when it ends; a stop cancels what is pending.
// Cancel actions run outside the registry's lock (they may end the start, which removes
// itself).
class PendingStarts {
 public:
  using CancelAction = std::function<void()>;

  // False when the number is already registered (the first action stays).
  bool add(std::uint64_t start, CancelAction cancel);
  // True when the number was registered.
  bool remove(std::uint64_t start);
  // Runs and removes the action of one start; false when it was not registered.
  bool cancel(std::uint64_t start);
  // Runs and removes every registered action; answers how many ran.
  std::size_t cancelAll();
  std::size_t size() const;

 private:
  mutable std::mutex _lock;
  std::map<std::uint64_t, CancelAction> _starts;
};

}  // namespace korvel::core::startopts
