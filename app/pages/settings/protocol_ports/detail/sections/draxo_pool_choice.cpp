/*
 * Works out the choice that follows from a tap using only the arguments and the default ports, so
 * the card's handlers can call it without side effects.
 */
#include "app/pages/settings/protocol_ports/detail/sections/draxo_pool_choice.h"

#include <algorithm>

#include "app/services/draxo/ports/draxo_port_plans.h"

namespace korvel::app {

namespace {

bool holds(const std::vector<int>& ports, int port) { return std::find(ports.begin(), ports.end(), port) != ports.end(); }

}  // namespace

std::optional<DraxoPoolChoice> draxoModeTap(bool chooseOnly22, bool only22, const std::vector<int>& pool) {
  if (chooseOnly22 == only22) return std::nullopt;
  if (chooseOnly22) return DraxoPoolChoice{.ports = {}, .only22 = true};
  return DraxoPoolChoice{.ports = pool.empty() ? DraxoPortPlans::kDefaultFallbackPorts() : pool, .only22 = false};
}

DraxoPoolChoice draxoChipTap(int port, bool only22, const std::vector<int>& pool) {
  if (only22) return DraxoPoolChoice{.ports = {port}, .only22 = false};
  std::vector<int> next;
  // Going through the chips and not the pool keeps their order and drops duplicates: with chips a,
  // b, c, a pool {c, a} and a tap on b give {a, b, c}.
  for (int chip : DraxoPortPlans::kDefaultFallbackPorts()) {
    const bool kept = chip == port ? !holds(pool, chip) : holds(pool, chip);
    if (kept) next.push_back(chip);
  }
  // Read before the move below, which leaves the vector in an unspecified state.
  const bool none = next.empty();
  return DraxoPoolChoice{.ports = std::move(next), .only22 = none};
}

}  // namespace korvel::app
