#pragma once

#include <cstdint>
#include <optional>

namespace korvel::ssh {

// Flow control of one channel direction, as a channel counts it. Neither class locks: the
// channel's owner guards them.

// What the peer may still send us. The peer spends it with every data and extended-data
// packet; we give it back in WINDOW_ADJUST messages once the reader has taken the bytes,
// in grants of at least half the window so that adjustments stay rare.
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
    return true;
  }

  // The reader took `bytes` (or they were thrown away): they may be granted again.
  void release(std::uint32_t bytes) { _released += bytes; }

  // The grant to send now, when enough has been released; it is counted as given.
  std::optional<std::uint32_t> takeGrant() {
    if (_released == 0 || _released < _size / 2) return std::nullopt;
    const std::uint32_t grant = _released;
    _released = 0;
    _remaining += grant;
    return grant;
  }

 private:
  std::uint32_t _size;
  std::uint32_t _remaining;
  std::uint32_t _released = 0;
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
