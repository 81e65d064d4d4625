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
//
// The bytes are kept as pieces; beside them the queue keeps the merged ranges they form
// (each range ends at a hole), at most `maxRanges` of them, so that a peer that leaves a
// hole after every byte can neither make the SACK blocks of every ACK cost a walk over
// thousands of pieces nor grow the queue's bookkeeping without bound. Small pieces that
// touch are joined, and footprint() counts what the queue really holds (bytes, spare
// capacity and the bookkeeping of every piece and range), so that a memory limit charged
// with it bounds the heap.
class ReassemblyQueue {
 public:
  struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Range&) const = default;
  };

  static constexpr std::size_t kDefaultMaxRanges = 64;
  // Pieces that touch are joined while the result stays this small: a peer's tiny segments
  // cost one piece per this many bytes at most, and a join copies no more than this.
  static constexpr std::size_t kJoinLimit = 2048;
  // What one piece and one range cost beyond their bytes: a tree node (links, colour, key
  // and value) and, for each allocation (the node, a piece's storage), the allocator's
  // header and rounding.
  static constexpr std::size_t kAllocationOverhead = 32;
  static constexpr std::size_t kPieceOverhead =
      4 * sizeof(void*) + sizeof(std::uint64_t) + sizeof(std::vector<std::byte>) + 2 * kAllocationOverhead;
  static constexpr std::size_t kRangeOverhead = 4 * sizeof(void*) + 2 * sizeof(std::uint64_t) + kAllocationOverhead;

  explicit ReassemblyQueue(std::size_t maxRanges = kDefaultMaxRanges) : _maxRanges(maxRanges) {}

  // Whether insert() would hold the bytes at [offset, offset + size): false when they
  // touch no held range and the queue holds its most ranges already.
  bool fits(std::uint64_t next, std::uint64_t offset, std::size_t size) const;
  // Holds bytes at `offset`; parts below `next` or already held are dropped. Answers false
  // (and holds nothing) when they do not fit.
  bool insert(std::uint64_t next, std::uint64_t offset, std::span<const std::byte> bytes);
  // Hands the bytes contiguous from `next` to `sink(span)` in order and forgets them;
  // answers how many.
  template <class Sink>
  std::size_t take(std::uint64_t next, Sink&& sink) {
    std::size_t taken = 0;
    while (!_pieces.empty()) {
      auto it = _pieces.begin();
      if (it->first > next + taken) break;
      const std::uint64_t skip = next + taken - it->first;
      if (skip < it->second.size()) {
        std::span<const std::byte> rest(it->second.data() + skip, it->second.size() - skip);
        sink(rest);
        taken += rest.size();
      }
      forgetPiece(it);
    }
    dropRangesBelow(next + taken);
    return taken;
  }

  std::size_t bytes() const { return _bytes; }
  std::size_t footprint() const {
    return _capacity + _pieces.size() * kPieceOverhead + _ranges.size() * kRangeOverhead;
  }
  std::size_t rangeCount() const { return _ranges.size(); }
  bool empty() const { return _pieces.empty(); }
  // The held ranges, the one that holds the latest insert first (RFC 2018), then the
  // others from the highest down; at most `limit`. Costs a lookup and `limit` steps.
  std::vector<Range> sackRanges(std::size_t limit) const;
  void clear();

 private:
  using Pieces = std::map<std::uint64_t, std::vector<std::byte>>;

  void storePiece(Pieces::iterator hint, std::uint64_t start, std::span<const std::byte> bytes);
  // Joins the piece at `it` with the one after it when they touch and stay small.
  void joinWithNext(Pieces::iterator it);
  void forgetPiece(Pieces::iterator it);
  void addRange(std::uint64_t start, std::uint64_t end);
  void dropRangesBelow(std::uint64_t next);

  std::size_t _maxRanges;
  Pieces _pieces;
  std::map<std::uint64_t, std::uint64_t> _ranges;  // start -> end; disjoint, never touching
  std::size_t _bytes = 0;
  std::size_t _capacity = 0;  // of every piece's storage
  std::optional<std::uint64_t> _latest;
};

}  // namespace korvel::netstack::tcp
