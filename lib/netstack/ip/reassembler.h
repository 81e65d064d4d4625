#pragma once

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/reassembly_options.h"
#include "lib/time/clock.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvel::netstack {

// Identifies the fragments of one datagram: addresses, identification and (IPv4) protocol.
struct FragmentKey {
  IpAddress source;
  IpAddress destination;
  std::uint32_t identification = 0;
  std::uint8_t protocol = 0;  // 0 for IPv6, whose key has no protocol

  friend bool operator==(const FragmentKey&, const FragmentKey&) = default;
};

struct FragmentKeyHash {
  std::size_t operator()(const FragmentKey& key) const;
};

// Puts fragmented datagrams back together, within bounds of memory, count and time.
//  - Fragments may come in any order; exact duplicates are ignored.
//  - Overlaps: with `allowConsistentOverlap` (IPv4) a fragment that overlaps earlier data
//    with the very same bytes is accepted; any overlap with different bytes, and with
//    IPv6 any overlap at all (RFC 5722), drops the whole datagram: overlapping data is how
//    filters are evaded, and no honest sender needs it.
//  - Inconsistent ends (two last fragments, data past the last one), a non-last fragment
//    whose length is not a multiple of 8 and datagrams over `maxPayload` drop the datagram.
//  - Memory: the data of all incomplete datagrams together stays under memoryLimit; to
//    make room the oldest incomplete datagrams are evicted.
//  - Time: a datagram not complete `timeout` after its first fragment is dropped by
//    expire(); the owner calls it when nextDeadline() passes.
// Not thread-safe (the stack's strand).
class Reassembler {
 public:
  struct Counts {
    std::uint64_t timeouts = 0;
    std::uint64_t memoryDrops = 0;
    std::uint64_t invalid = 0;
  };

  // The result of one fragment.
  struct Outcome {
    enum class Kind { incomplete, complete, dropped };
    Kind kind = Kind::incomplete;
    // complete: the header of the fragment at offset 0, as given to add(), and the data.
    std::vector<std::byte> header;
    std::vector<std::byte> payload;
  };

  Reassembler(ReassemblyOptions options, bool allowConsistentOverlap, std::size_t maxPayload);

  // One fragment: its data starts `offset` bytes into the datagram's payload; `header` is
  // kept when offset is 0 (what the complete datagram will be rebuilt with).
  Outcome add(const FragmentKey& key, std::size_t offset, bool more, ByteView data, ByteView header,
              time::MonoTime now);

  // Drops the datagrams whose time is up; answers how many.
  std::size_t expire(time::MonoTime now);
  std::optional<time::MonoTime> nextDeadline() const;
  void clear();

  std::size_t pendingDatagrams() const { return _datagrams.size(); }
  std::size_t memoryUsed() const { return _memory; }
  const Counts& counts() const { return _counts; }

 private:
  struct Datagram {
    time::MonoTime deadline;
    std::map<std::size_t, std::vector<std::byte>> pieces;  // by offset
    std::optional<std::size_t> total;  // payload length, once the last fragment came
    std::vector<std::byte> header;
    bool haveFirst = false;
    std::size_t bytes = 0;
    std::list<FragmentKey>::iterator age;
  };
  using Table = std::unordered_map<FragmentKey, Datagram, FragmentKeyHash>;

  // Checks the new piece against the datagram: accepted, duplicate (ignore) or conflict.
  enum class Fit { fits, duplicate, conflict };
  Fit check(const Datagram& datagram, std::size_t offset, bool more, ByteView data) const;
  bool complete(const Datagram& datagram) const;
  void drop(Table::iterator it);
  void evictOldest();

  ReassemblyOptions _options;
  bool _allowConsistentOverlap;
  std::size_t _maxPayload;
  Table _datagrams;
  std::list<FragmentKey> _byAge;  // oldest first; deadlines follow the same order
  std::size_t _memory = 0;
  Counts _counts;
};

}  // namespace korvel::netstack
