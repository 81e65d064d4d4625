#pragma once

#include "lib/netstack/tcp/tcp_options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel::netstack::tcp {

// The sender's record of what the receiver reported holding above the cumulative ACK
// (SACK blocks): sorted, disjoint ranges inside [snd.una, snd.max). The connection marks
// the segments of its retransmit queue that a range covers (a range may join blocks that
// each covered no whole segment) and counts an ACK whose blocks report new octets as a
// duplicate.
class SackScoreboard {
 public:
  // At most this many disjoint ranges are kept; beyond it the highest are forgotten (the
  // sender then merely retransmits a little more than needed).
  static constexpr std::size_t kMaxRanges = 128;

  // Takes the blocks of one ACK. Blocks that are not inside (una, sndMax], that are empty
  // or inverted, are ignored (a D-SACK below una included); ranges at or below una go.
  // Answers how many octets the blocks reported that were not SACKed before.
  std::uint64_t update(std::uint32_t una, std::uint32_t sndMax, std::span<const SackBlock> blocks);
  // Forgets everything below the new cumulative ACK.
  void advance(std::uint32_t una);
  void clear() { _ranges.clear(); }

  bool empty() const { return _ranges.empty(); }
  const std::vector<SackBlock>& ranges() const { return _ranges; }
  std::uint64_t sackedBytes() const;
  // Bytes reported held at or above seq.
  std::uint64_t sackedAbove(std::uint32_t seq) const;
  bool isSacked(std::uint32_t seq) const;
  // The end of the SACKed range that holds seq, or seq when none does.
  std::uint32_t skipSacked(std::uint32_t seq) const;
  // The first byte at or above `from` and below the highest SACKed byte that is not SACKed
  // and counts as lost: at least `lostBytes` SACKed bytes lie above it.
  std::optional<std::uint32_t> nextLostHole(std::uint32_t from, std::uint64_t lostBytes) const;
  std::optional<std::uint32_t> highestSacked() const;

 private:
  std::vector<SackBlock> _ranges;
};

}  // namespace korvel::netstack::tcp
