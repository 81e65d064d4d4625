#include "lib/netstack/tcp/reassembly_queue.h"

#include <algorithm>

namespace korvel::netstack::tcp {

void ReassemblyQueue::insert(std::uint64_t next, std::uint64_t offset, std::span<const std::byte> bytes) {
  std::uint64_t start = std::max(offset, next);
  const std::uint64_t end = offset + bytes.size();
  if (start >= end) return;
  _latest = start;
  // The segment that starts at or before `start` may cover its beginning.
  auto it = _segments.upper_bound(start);
  if (it != _segments.begin()) {
    auto prev = std::prev(it);
    start = std::max(start, prev->first + prev->second.size());
  }
  while (start < end) {
    const std::uint64_t gapEnd = it == _segments.end() ? end : std::min(end, it->first);
    if (start < gapEnd) {
      const auto* from = bytes.data() + (start - offset);
      _segments.emplace_hint(it, start, std::vector<std::byte>(from, from + (gapEnd - start)));
      _bytes += gapEnd - start;
    }
    if (it == _segments.end()) break;
    start = std::max(start, it->first + it->second.size());
    ++it;
  }
}

std::vector<ReassemblyQueue::Range> ReassemblyQueue::sackRanges(std::size_t limit) const {
  std::vector<Range> merged;
  for (const auto& [start, data] : _segments) {
    const std::uint64_t end = start + data.size();
    if (!merged.empty() && merged.back().end == start) {
      merged.back().end = end;
    } else {
      merged.push_back({start, end});
    }
  }
  std::vector<Range> out;
  auto latest = merged.end();
  if (_latest) {
    latest = std::find_if(merged.begin(), merged.end(),
                          [&](const Range& r) { return *_latest >= r.start && *_latest < r.end; });
  }
  if (latest != merged.end() && out.size() < limit) out.push_back(*latest);
  for (auto it = merged.rbegin(); it != merged.rend() && out.size() < limit; ++it) {
    if (latest != merged.end() && *it == *latest) continue;
    out.push_back(*it);
  }
  return out;
}

void ReassemblyQueue::clear() {
  _segments.clear();
  _bytes = 0;
  _latest.reset();
}

}  // namespace korvel::netstack::tcp
