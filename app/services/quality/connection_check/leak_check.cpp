/*
 * Weighs the evidence from strongest to weakest and returns at the first conclusive item.
 */
#include "app/services/quality/connection_check/leak_check.h"

#include "lib/text/trim.h"

namespace korvel::app {

LeakCheck detectLeak(const std::string& directExitIp, const std::string& exitIp,
                     const std::vector<std::string>& expectedExitIps, std::optional<bool> routesCaptured) {
  // An empty optional does not equal false, so an unanswered route check leaves the decision to
  // the addresses.
  if (routesCaptured == false) return {LeakStatus::detected, LeakReason::routes};
  const std::string_view exit = text::trim(exitIp);
  if (exit.empty()) return {LeakStatus::unknown, std::nullopt};
  // Comes before the direct comparison: an exit address that is both expected and the direct one
  // is no leak.
  for (const std::string& expected : expectedExitIps) {
    if (text::trim(expected) == exit) return {LeakStatus::none, std::nullopt};
  }
  const std::string_view direct = text::trim(directExitIp);
  if (!direct.empty() && direct == exit) return {LeakStatus::detected, LeakReason::exitIsDirectIp};
  return {LeakStatus::unknown, std::nullopt};
}

}  // namespace korvel::app
