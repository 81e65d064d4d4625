#include "lib/netstack/tcp/sack_scoreboard.h"

#include "lib/netstack/tcp/seq_num.h"

#include <algorithm>

namespace korvel::netstack::tcp {

std::uint64_t SackScoreboard::update(std::uint32_t una, std::uint32_t sndMax, std::span<const SackBlock> blocks) {
  advance(una);
  if (blocks.empty()) return 0;
  const std::uint64_t before = sackedBytes();
  for (const auto& b : blocks) {
    if (!seq::lt(b.start, b.end) || seq::le(b.start, una) || seq::gt(b.end, sndMax)) continue;
    // Insert and merge with every range it touches.
    SackBlock merged = b;
    std::vector<SackBlock> next;
    next.reserve(_ranges.size() + 1);
    bool placed = false;
    for (const auto& r : _ranges) {
      if (seq::lt(r.end, merged.start)) {
        next.push_back(r);
      } else if (seq::gt(r.start, merged.end)) {
        if (!placed) {
          next.push_back(merged);
          placed = true;
        }
        next.push_back(r);
      } else {
        merged.start = seq::min(merged.start, r.start);
        merged.end = seq::max(merged.end, r.end);
      }
    }
    if (!placed) next.push_back(merged);
    if (next.size() > kMaxRanges) next.resize(kMaxRanges);
    _ranges = std::move(next);
  }
  // Ranges cut off at the bound may leave fewer octets than before: nothing new then.
  const std::uint64_t after = sackedBytes();
  return after > before ? after - before : 0;
}

void SackScoreboard::advance(std::uint32_t una) {
  auto it = _ranges.begin();
  while (it != _ranges.end() && seq::le(it->end, una)) ++it;
  _ranges.erase(_ranges.begin(), it);
  if (!_ranges.empty() && seq::lt(_ranges.front().start, una)) _ranges.front().start = una;
}

std::uint64_t SackScoreboard::sackedBytes() const {
  std::uint64_t n = 0;
  for (const auto& r : _ranges) n += r.end - r.start;
  return n;
}

std::uint64_t SackScoreboard::sackedAbove(std::uint32_t s) const {
  std::uint64_t n = 0;
  for (const auto& r : _ranges) {
    if (seq::le(r.end, s)) continue;
    n += r.end - seq::max(r.start, s);
  }
  return n;
}

bool SackScoreboard::isSacked(std::uint32_t s) const {
  return std::any_of(_ranges.begin(), _ranges.end(),
                     [s](const SackBlock& r) { return seq::ge(s, r.start) && seq::lt(s, r.end); });
}

std::uint32_t SackScoreboard::skipSacked(std::uint32_t s) const {
  for (const auto& r : _ranges) {
    if (seq::ge(s, r.start) && seq::lt(s, r.end)) return r.end;
  }
  return s;
}

std::optional<std::uint32_t> SackScoreboard::nextLostHole(std::uint32_t from, std::uint64_t lostBytes) const {
  if (_ranges.empty()) return std::nullopt;
  std::uint32_t s = skipSacked(from);
  if (!seq::lt(s, _ranges.back().end)) return std::nullopt;
  if (sackedAbove(s) < lostBytes) return std::nullopt;
  return s;
}

std::optional<std::uint32_t> SackScoreboard::highestSacked() const {
  if (_ranges.empty()) return std::nullopt;
  return _ranges.back().end;
}

}  // namespace korvel::netstack::tcp
