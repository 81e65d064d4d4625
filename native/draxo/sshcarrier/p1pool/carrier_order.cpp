#include "native/draxo/sshcarrier/p1pool/carrier_order.h"

namespace korvel::core::pools {
namespace {

std::uint64_t magnitude(std::int64_t offset) {
  return offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) + 1 : static_cast<std::uint64_t>(offset);
}

std::vector<std::size_t> healthOrder(const std::vector<orderFacts>& facts, const std::vector<std::size_t>& items,
                                     std::uint64_t offset, bool noSteer) {
  if (items.size() == 1 || noSteer) return rotated(items, offset);
  std::vector<std::size_t> healthy, stalled, detached;
  for (std::size_t i : items) {
    if (!facts[i].attached) {
      detached.push_back(i);
    } else if (facts[i].stalled) {
      stalled.push_back(i);
    } else {
      healthy.push_back(i);
    }
  }
  std::vector<std::size_t> out = rotated(std::move(healthy), offset);
  for (std::size_t i : rotated(std::move(stalled), offset)) out.push_back(i);
  for (std::size_t i : rotated(std::move(detached), offset)) out.push_back(i);
  return out;
}

}  // namespace

std::vector<std::size_t> rotated(std::vector<std::size_t> items, std::uint64_t offset) {
  if (items.size() < 2) return items;
  std::vector<std::size_t> out(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = items[(offset + i) % items.size()];
  return out;
}

std::vector<std::size_t> carrierOrder(const std::vector<orderFacts>& facts, std::int64_t offset, bool parking,
                                      bool noSteer) {
  const std::uint64_t at = magnitude(offset);
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < facts.size(); ++i) all.push_back(i);
  if (all.empty()) return all;
  if (!parking) return healthOrder(facts, all, at, noSteer);
  std::vector<std::size_t> kept, drained;
  for (std::size_t i : all) (facts[i].drained ? drained : kept).push_back(i);
  // Carriers that parking is about to close stay usable as the last choices.
  if (kept.empty()) return rotated(std::move(drained), at);
  std::vector<std::size_t> out = healthOrder(facts, kept, at, noSteer);
  for (std::size_t i : rotated(std::move(drained), at)) out.push_back(i);
  return out;
}

}  // namespace korvel::core::pools
