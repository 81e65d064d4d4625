#pragma once

#include <cstddef>

namespace korvel::platform::wintun {

// The bytes one packet takes in a ring: a 4-byte length header and the packet, padded to
// 4 bytes, as the adapter's rings lay packets out. Both implementations charge their
// rings this way, so a capacity means the same on each.
constexpr std::size_t ringFootprint(std::size_t packetSize) { return 4 + ((packetSize + 3) & ~std::size_t{3}); }

// How many packets of a full 1500-byte MTU a ring of `capacity` bytes holds: what the
// system's packet-counting queue towards a session is sized to.
constexpr std::size_t queuedPacketsFor(std::size_t capacity) { return capacity / ringFootprint(1500); }

// The fill of one ring of `capacity` bytes. Not thread-safe (its owner locks).
class RingBudget {
 public:
  explicit RingBudget(std::size_t capacity) : _capacity(capacity) {}
  bool tryCharge(std::size_t packetSize) {
    const std::size_t n = ringFootprint(packetSize);
    if (_used + n > _capacity) return false;
    _used += n;
    return true;
  }
  void release(std::size_t packetSize) {
    const std::size_t n = ringFootprint(packetSize);
    _used = n > _used ? 0 : _used - n;
  }
  std::size_t used() const { return _used; }
  std::size_t capacity() const { return _capacity; }

 private:
  std::size_t _capacity;
  std::size_t _used = 0;
};

}  // namespace korvel::platform::wintun
