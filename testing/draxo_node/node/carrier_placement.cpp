#include "testing/draxo_node/node/carrier_placement.h"

#include <algorithm>

namespace korvel::testing::draxo_node {

namespace {
constexpr std::size_t kMostRuntimes = 8;
}

std::size_t brokerRuntimeCount(unsigned hardwareThreads) {
  return std::clamp<std::size_t>(hardwareThreads, 1, kMostRuntimes);
}

CarrierPlacement::CarrierPlacement(std::size_t runtimes) : _live(std::max<std::size_t>(runtimes, 1), 0) {}

std::size_t CarrierPlacement::place() {
  std::lock_guard lock(_mutex);
  // min_element answers the first of equal elements: the lowest index.
  const auto fewest = std::min_element(_live.begin(), _live.end());
  ++*fewest;
  return static_cast<std::size_t>(fewest - _live.begin());
}

void CarrierPlacement::release(std::size_t runtime) {
  std::lock_guard lock(_mutex);
  if (runtime < _live.size() && _live[runtime] > 0) --_live[runtime];
}

std::size_t CarrierPlacement::live(std::size_t runtime) const {
  std::lock_guard lock(_mutex);
  return runtime < _live.size() ? _live[runtime] : 0;
}

}  // namespace korvel::testing::draxo_node
