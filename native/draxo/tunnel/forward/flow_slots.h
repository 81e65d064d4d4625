#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvel::core::tunnel {

// The flow admission slots of a tunnel, shared by every TCP, UDP and ICMP echo flow: a
// counting semaphore with the counts the pressure line and the diagnostics report.
// Thread-safe.
class FlowSlots {
 public:
  explicit FlowSlots(std::size_t count);

  // Takes a slot. Without `wait`, a full set refuses at once (counted slotFull). With it,
  // waits until a slot frees or the token ends. A token that has ended (before, during or
  // right after the wait) refuses and counts slotDeadline when its deadline passed,
  // slotCanceled otherwise.
  asio::awaitable<bool> reserveSlot(runtime::CancelToken token, bool wait);
  // The same without waiting, for callers that may not suspend (the UDP delivery path).
  bool tryReserve(const runtime::CancelToken& token);
  // Without waiting; when the set is full, `takeOver` may hand the caller a slot that
  // another flow gave up (answering true; the slot stays live and is counted takenOver),
  // else the set refuses as tryReserve does.
  bool tryReserveOrTakeOver(const runtime::CancelToken& token, const std::function<bool()>& takeOver);
  // Gives a slot back: `live` drops first, then the slot frees.
  void release();

  std::size_t capacity() const { return _free.capacity(); }
  std::int64_t live() const { return _live.load(); }
  std::int64_t waiting() const { return _waiting.load(); }
  std::int64_t refused() const { return _refused.load(); }
  std::uint64_t slotFull() const { return _slotFull.load(); }
  std::uint64_t slotCanceled() const { return _slotCanceled.load(); }
  std::uint64_t slotDeadline() const { return _slotDeadline.load(); }
  std::uint64_t takenOver() const { return _takenOver.load(); }

 private:
  enum class Take { admitted, denied, full };
  // Steps that never wait: an ended token denies, a free slot admits, else the set is full.
  Take take(const runtime::CancelToken& token);
  void slotDenied(const runtime::CancelToken& token);
  void giveBack();

  runtime::Chan<char> _free;
  std::atomic<std::int64_t> _live{0};
  std::atomic<std::int64_t> _waiting{0};
  std::atomic<std::int64_t> _refused{0};
  std::atomic<std::uint64_t> _slotFull{0};
  std::atomic<std::uint64_t> _slotCanceled{0};
  std::atomic<std::uint64_t> _slotDeadline{0};
  std::atomic<std::uint64_t> _takenOver{0};
};

}  // namespace korvel::core::tunnel
