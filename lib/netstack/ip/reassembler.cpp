/*
 * Collects the fragments of each datagram under its key and hands back the whole payload once the
 * pieces cover it from the first byte to the last. A fragment passes the length checks, finds or
 * opens its datagram, is compared with the pieces already held, and is stored only if the limits
 * allow. The table, the age list and the memory total describe the same set of datagrams, so
 * whatever adds or removes one must update them together. Callers pass the current time in; no
 * clock is read here.
 */
#include "lib/netstack/ip/reassembler.h"

#include <algorithm>
#include <cstring>

namespace korvel::netstack {

std::size_t FragmentKeyHash::operator()(const FragmentKey& key) const {
  std::size_t h = key.source.hash();
  h ^= key.destination.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  // The protocol takes the low eight bits and the identification sits above it, so the two do not
  // overlap.
  h ^= ((static_cast<std::size_t>(key.identification) << 8) | key.protocol) + 0x9e3779b97f4a7c15ull + (h << 6) +
       (h >> 2);
  return h;
}

Reassembler::Reassembler(ReassemblyOptions options, bool allowConsistentOverlap, std::size_t maxPayload)
    : _options(options), _allowConsistentOverlap(allowConsistentOverlap), _maxPayload(maxPayload) {}

Reassembler::Fit Reassembler::check(const Datagram& datagram, std::size_t offset, bool more, ByteView data) const {
  const std::size_t end = offset + data.size();
  if (datagram.total) {
    if (!more && end != *datagram.total) return Fit::conflict;
    if (end > *datagram.total) return Fit::conflict;
  } else if (!more) {
    // The last fragment: nothing may lie beyond it.
    if (!datagram.pieces.empty()) {
      const auto& [lastOffset, lastData] = *datagram.pieces.rbegin();
      if (lastOffset + lastData.size() > end) return Fit::conflict;
    }
  }
  bool overlaps = false;
  bool covered = true;  // every byte of the new piece is already held
  // Walk the pieces that may overlap [offset, end): those starting before end.
  std::size_t coveredUpTo = offset;
  for (auto it = datagram.pieces.begin(); it != datagram.pieces.end() && it->first < end; ++it) {
    const std::size_t pieceEnd = it->first + it->second.size();
    if (pieceEnd <= offset) continue;
    // Tested before the overlap rule, so a plain resend is ignored even where overlaps are
    // refused.
    if (it->first == offset && it->second.size() == data.size() &&
        std::memcmp(it->second.data(), data.data(), data.size()) == 0) {
      return Fit::duplicate;
    }
    overlaps = true;
    if (!_allowConsistentOverlap) return Fit::conflict;
    // The shared range, indexed from each piece's own start. With [0,16) held and [8,32) new,
    // bytes 8 to 16 are compared: from index 8 in the old piece and index 0 in the new one.
    const std::size_t from = std::max(offset, it->first);
    const std::size_t to = std::min(end, pieceEnd);
    if (std::memcmp(it->second.data() + (from - it->first), data.data() + (from - offset), to - from) != 0) {
      return Fit::conflict;
    }
    // A held piece that starts past the covered end leaves a gap that the new data fills. With
    // [0,16) and [24,40) held, a new [8,32) brings bytes 16 to 24, so it is no duplicate.
    if (it->first > coveredUpTo) covered = false;
    coveredUpTo = std::max(coveredUpTo, pieceEnd);
  }
  if (overlaps && covered && coveredUpTo >= end) return Fit::duplicate;
  return Fit::fits;
}

// Walks the pieces in offset order and stops at the first gap: [0,1480) followed by a piece at
// 2960 is incomplete. Overlapping pieces are fine, as the furthest end counts.
bool Reassembler::complete(const Datagram& datagram) const {
  if (!datagram.total || !datagram.haveFirst) return false;
  std::size_t reached = 0;
  for (const auto& [offset, data] : datagram.pieces) {
    if (offset > reached) return false;
    reached = std::max(reached, offset + data.size());
  }
  return reached >= *datagram.total;
}

Reassembler::Outcome Reassembler::add(const FragmentKey& key, std::size_t offset, bool more, ByteView data,
                                      ByteView header, time::MonoTime now) {
  Outcome outcome;
  const auto dropped = [&] {
    outcome.kind = Outcome::Kind::dropped;
    return std::move(outcome);
  };
  auto it = _datagrams.find(key);
  // Fragment offsets count in units of 8 bytes, so only the last fragment may end off such a
  // boundary.
  const bool badLength = (more && (data.size() % 8 != 0 || data.empty())) || offset + data.size() > _maxPayload;
  if (badLength) {
    ++_counts.invalid;
    if (it != _datagrams.end()) drop(it);
    return dropped();
  }
  if (it == _datagrams.end()) {
    while (_datagrams.size() >= _options.maxDatagrams && !_datagrams.empty()) evictOldest();
    // With a limit of zero the loop above ends on an empty table, and the new datagram still has
    // to be refused.
    if (_options.maxDatagrams == 0) {
      ++_counts.memoryDrops;
      return dropped();
    }
    Datagram fresh;
    // Set once, by the first fragment to arrive; later ones do not extend it.
    fresh.deadline = now + _options.timeout;
    _byAge.push_back(key);
    fresh.age = std::prev(_byAge.end());
    it = _datagrams.emplace(key, std::move(fresh)).first;
  }
  Datagram& datagram = it->second;
  switch (check(datagram, offset, more, data)) {
    case Fit::duplicate:
      return outcome;
    case Fit::conflict:
      ++_counts.invalid;
      drop(it);
      return dropped();
    case Fit::fits:
      break;
  }
  // Duplicates have returned by now and do not count towards this limit.
  if (datagram.pieces.size() >= _options.maxFragmentsPerDatagram) {
    ++_counts.invalid;
    drop(it);
    return dropped();
  }
  // Make room: older datagrams go first; when this one alone is too big it goes.
  while (_memory + data.size() > _options.memoryLimit) {
    // The current datagram is in the age list, so the loop ends at the latest when it becomes the
    // oldest. Evicting others leaves `it` and `datagram` valid, since erasing from an
    // unordered_map only invalidates the erased entry.
    if (_byAge.front() == key) {
      ++_counts.memoryDrops;
      drop(it);
      return dropped();
    }
    evictOldest();
  }
  // A new offset creates an empty slot, and the subtractions below then take away zero.
  auto& slot = datagram.pieces[offset];
  // A longer piece at an offset already held replaces it (its bytes agree, see check()).
  datagram.bytes -= slot.size();
  _memory -= slot.size();
  slot.assign(data.bytes().begin(), data.bytes().end());
  datagram.bytes += data.size();
  _memory += data.size();
  if (!more) datagram.total = offset + data.size();
  if (offset == 0) {
    datagram.haveFirst = true;
    datagram.header.assign(header.bytes().begin(), header.bytes().end());
  }
  if (!complete(datagram)) return outcome;

  outcome.kind = Outcome::Kind::complete;
  outcome.header = std::move(datagram.header);
  outcome.payload.resize(*datagram.total);
  for (const auto& [pieceOffset, piece] : datagram.pieces) {
    // Consistent overlaps carry the same bytes, so later pieces may simply overwrite.
    std::memcpy(outcome.payload.data() + pieceOffset, piece.data(), piece.size());
  }
  // Both values are read through `datagram`, so the table entry has to be erased last.
  _memory -= datagram.bytes;
  _byAge.erase(datagram.age);
  _datagrams.erase(it);
  return outcome;
}

// Leaves the counters to the caller, which knows the reason for the drop.
void Reassembler::drop(Table::iterator it) {
  _memory -= it->second.bytes;
  _byAge.erase(it->second.age);
  _datagrams.erase(it);
}

// Needs at least one pending datagram, because front() on an empty list is undefined.
void Reassembler::evictOldest() {
  auto it = _datagrams.find(_byAge.front());
  ++_counts.memoryDrops;
  drop(it);
}

std::size_t Reassembler::expire(time::MonoTime now) {
  std::size_t expired = 0;
  while (!_byAge.empty()) {
    auto it = _datagrams.find(_byAge.front());
    // Every datagram gets the same timeout, so as long as `now` does not run backwards, the first
    // one not yet due ends the search. A deadline equal to `now` has passed.
    if (it->second.deadline > now) break;
    drop(it);
    ++_counts.timeouts;
    ++expired;
  }
  return expired;
}

std::optional<time::MonoTime> Reassembler::nextDeadline() const {
  if (_byAge.empty()) return std::nullopt;
  return _datagrams.find(_byAge.front())->second.deadline;
}

// The counters are kept; only the pending data goes.
void Reassembler::clear() {
  _datagrams.clear();
  _byAge.clear();
  _memory = 0;
}

}  // namespace korvel::netstack
