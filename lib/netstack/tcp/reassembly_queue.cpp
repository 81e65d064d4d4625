#include "lib/netstack/tcp/reassembly_queue.h"

#include <algorithm>

namespace korvel::netstack::tcp {

bool ReassemblyQueue::fits(std::uint64_t next, std::uint64_t offset, std::size_t size) const {
  const std::uint64_t start = std::max(offset, next);
  const std::uint64_t end = offset + size;
  if (start >= end || _ranges.size() < _maxRanges) return true;
  // Full: only bytes that touch a held range (and so open no new hole) are taken.
  auto it = _ranges.upper_bound(start);
  if (it != _ranges.begin() && std::prev(it)->second >= start) return true;
  return it != _ranges.end() && it->first <= end;
}

bool ReassemblyQueue::insert(std::uint64_t next, std::uint64_t offset, std::span<const std::byte> bytes) {
  const std::uint64_t first = std::max(offset, next);
  const std::uint64_t end = offset + bytes.size();
  if (first >= end) return true;
  if (!fits(next, offset, bytes.size())) return false;
  _latest = first;
  addRange(first, end);
  std::uint64_t start = first;
  // The piece that starts at or before `start` may cover its beginning.
  auto it = _pieces.upper_bound(start);
  if (it != _pieces.begin()) {
    auto prev = std::prev(it);
    start = std::max(start, prev->first + prev->second.size());
  }
  while (start < end) {
    const std::uint64_t gapEnd = it == _pieces.end() ? end : std::min(end, it->first);
    if (start < gapEnd) storePiece(it, start, bytes.subspan(start - offset, gapEnd - start));
    if (it == _pieces.end()) break;
    start = std::max(start, it->first + it->second.size());
    ++it;
  }
  // Join the small pieces around what came in (the piece before it included).
  auto j = _pieces.upper_bound(first);
  if (j != _pieces.begin()) --j;
  while (j != _pieces.end() && j->first <= end) {
    joinWithNext(j);
    ++j;
  }
  return true;
}

void ReassemblyQueue::storePiece(Pieces::iterator hint, std::uint64_t start, std::span<const std::byte> bytes) {
  _bytes += bytes.size();
  if (hint != _pieces.begin()) {
    auto prev = std::prev(hint);
    if (prev->first + prev->second.size() == start && prev->second.size() + bytes.size() <= kJoinLimit) {
      _capacity -= prev->second.capacity();
      prev->second.insert(prev->second.end(), bytes.begin(), bytes.end());
      _capacity += prev->second.capacity();
      return;
    }
  }
  auto it = _pieces.emplace_hint(hint, start, std::vector<std::byte>(bytes.begin(), bytes.end()));
  _capacity += it->second.capacity();
}

void ReassemblyQueue::joinWithNext(Pieces::iterator it) {
  for (;;) {
    auto next = std::next(it);
    if (next == _pieces.end() || it->first + it->second.size() != next->first) return;
    if (it->second.size() + next->second.size() > kJoinLimit) return;
    _capacity -= it->second.capacity() + next->second.capacity();
    it->second.insert(it->second.end(), next->second.begin(), next->second.end());
    _capacity += it->second.capacity();
    _pieces.erase(next);
  }
}

void ReassemblyQueue::forgetPiece(Pieces::iterator it) {
  _bytes -= it->second.size();
  _capacity -= it->second.capacity();
  _pieces.erase(it);
}

void ReassemblyQueue::addRange(std::uint64_t start, std::uint64_t end) {
  auto it = _ranges.upper_bound(start);
  if (it != _ranges.begin() && std::prev(it)->second >= start) --it;
  while (it != _ranges.end() && it->first <= end) {
    start = std::min(start, it->first);
    end = std::max(end, it->second);
    it = _ranges.erase(it);
  }
  _ranges.emplace_hint(it, start, end);
}

void ReassemblyQueue::dropRangesBelow(std::uint64_t next) {
  while (!_ranges.empty() && _ranges.begin()->second <= next) _ranges.erase(_ranges.begin());
  if (!_ranges.empty() && _ranges.begin()->first < next) {
    const std::uint64_t end = _ranges.begin()->second;
    _ranges.erase(_ranges.begin());
    _ranges.emplace(next, end);
  }
}

std::vector<ReassemblyQueue::Range> ReassemblyQueue::sackRanges(std::size_t limit) const {
  std::vector<Range> out;
  if (limit == 0 || _ranges.empty()) return out;
  auto latest = _ranges.end();
  if (_latest) {
    auto it = _ranges.upper_bound(*_latest);
    if (it != _ranges.begin() && *_latest < std::prev(it)->second) latest = std::prev(it);
  }
  if (latest != _ranges.end()) out.push_back({latest->first, latest->second});
  for (auto it = _ranges.rbegin(); it != _ranges.rend() && out.size() < limit; ++it) {
    if (latest != _ranges.end() && it->first == latest->first) continue;
    out.push_back({it->first, it->second});
  }
  return out;
}

void ReassemblyQueue::clear() {
  _pieces.clear();
  _ranges.clear();
  _bytes = 0;
  _capacity = 0;
  _latest.reset();
}

}  // namespace korvel::netstack::tcp
