#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvel::netstack::tcp {

// Received bytes that arrived ahead of the next expected one, held until the gap fills.
// Positions are 64-bit stream offsets (the sequence number unwrapped), so the queue is
// untouched by wrap. Overlaps are stored once; what a caller accepts into the queue is
// bounded by its receive window.
class ReassemblyQueue {
 public:
  struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Range&) const = default;
  };

  // Holds bytes at `offset`; parts below `next` or already held are dropped.
  void insert(std::uint64_t next, std::uint64_t offset, std::span<const std::byte> bytes);
  // Hands the bytes contiguous from `next` to `sink(span)` in order and forgets them;
  // answers how many.
  template <class Sink>
  std::size_t take(std::uint64_t next, Sink&& sink) {
    std::size_t taken = 0;
    while (!_segments.empty()) {
      auto it = _segments.begin();
      if (it->first > next + taken) break;
      const std::uint64_t skip = next + taken - it->first;
      if (skip < it->second.size()) {
        std::span<const std::byte> rest(it->second.data() + skip, it->second.size() - skip);
        sink(rest);
        taken += rest.size();
      }
      _bytes -= it->second.size();
      _segments.erase(it);
    }
    return taken;
  }

  std::size_t bytes() const { return _bytes; }
  bool empty() const { return _segments.empty(); }
  // The held ranges merged, the one that holds the latest insert first (RFC 2018), then the
  // others from the highest down; at most `limit`.
  std::vector<Range> sackRanges(std::size_t limit) const;
  void clear();

 private:
  std::map<std::uint64_t, std::vector<std::byte>> _segments;
  std::size_t _bytes = 0;
  std::optional<std::uint64_t> _latest;
};

}  // namespace korvel::netstack::tcp
