#pragma once

#include <cstdint>
#include <optional>

namespace korvel::ssh {

// Flow control of one channel direction, as a channel counts it. Neither class locks: the
// channel's owner guards them.

// What the peer may still send us. The peer spends it with every data and extended-data
// packet; we give it back in WINDOW_ADJUST messages once the reader has taken the bytes,
// in grants of at least half the window so that adjustments stay rare. The window's size
// may change while it runs: a larger one is granted as the reader takes bytes, and a
// smaller one keeps what was granted and holds back grants until the peer's credit and
// the unread bytes are below it.
class ReceiveWindow {
 public:
  explicit ReceiveWindow(std::uint32_t size) : _size(size), _remaining(size) {}

  std::uint32_t size() const { return _size; }
  std::uint32_t remaining() const { return _remaining; }

  // The peer sent `bytes`: false when that is more than it was allowed (an overrun, which
  // breaks the protocol), and then nothing is spent.
  bool spend(std::uint32_t bytes) {
    if (bytes > _remaining) return false;
    _remaining -= bytes;
    _unread += bytes;
    return true;
  }

  // The reader took `bytes` (or they were thrown away): they may be granted again.
  void release(std::uint32_t bytes) { _unread -= bytes < _unread ? bytes : _unread; }

  // The size from now on (what the peer's credit and the unread bytes may come to).
  void resize(std::uint32_t size) { _size = size; }

  // The grant to send now, when enough has been released; it is counted as given.
  std::optional<std::uint32_t> takeGrant() {
    const std::uint64_t outstanding = std::uint64_t{_remaining} + _unread;
    if (outstanding >= _size) return std::nullopt;
    const auto room = static_cast<std::uint32_t>(_size - outstanding);
    if (room < _size / 2) return std::nullopt;
    _remaining += room;
    return room;
  }

 private:
  std::uint32_t _size;
  std::uint32_t _remaining;
  // Spent by the peer and not yet released.
  std::uint32_t _unread = 0;
};

// What we may still send the peer: its initial window plus every adjustment, less what we
// sent. The total never exceeds 2^32 - 1 (a larger adjustment is cut to that), since a
// peer may not grant more.
class SendWindow {
 public:
  static constexpr std::uint64_t kMax = 0xFFFFFFFFu;

  explicit SendWindow(std::uint32_t initial = 0) : _remaining(initial) {}

  std::uint64_t remaining() const { return _remaining; }
  void grant(std::uint32_t bytes) {
    _remaining += bytes;
    if (_remaining > kMax) _remaining = kMax;
  }
  // Up to `wanted` bytes of the window, taken.
  std::uint32_t take(std::uint32_t wanted) {
    const std::uint32_t n = wanted < _remaining ? wanted : static_cast<std::uint32_t>(_remaining);
    _remaining -= n;
    return n;
  }

 private:
  std::uint64_t _remaining;
};

}  // namespace korvel::ssh
