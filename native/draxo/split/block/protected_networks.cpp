#include "native/draxo/split/block/protected_networks.h"

#include <memory>
#include <mutex>

namespace korvel::core::split {
namespace {

using Networks = std::vector<netstack::IpPrefix>;

struct ProtectedNetworks {
  std::mutex mu;
  // Replaced whole by each start, so a reader keeps its list without the lock.
  std::shared_ptr<const Networks> networks = std::make_shared<const Networks>();  // under mu
};

ProtectedNetworks& protectedNetworks() {
  static auto* state = new ProtectedNetworks();  // never freed: flows still dialling at exit read it
  return *state;
}

std::shared_ptr<const Networks> currentNetworks() {
  ProtectedNetworks& state = protectedNetworks();
  std::lock_guard lock(state.mu);
  return state.networks;
}

}  // namespace

void setSplitProtectedNetworks(std::vector<netstack::IpPrefix> networks) {
  auto list = std::make_shared<const Networks>(std::move(networks));
  ProtectedNetworks& state = protectedNetworks();
  std::lock_guard lock(state.mu);
  state.networks = std::move(list);
}

std::vector<netstack::IpPrefix> splitProtectedNetworks() { return *currentNetworks(); }

bool splitProtectedNetwork(const netstack::IpAddress& address) {
  const netstack::IpAddress ip = address.unmapped();
  const std::shared_ptr<const Networks> networks = currentNetworks();
  for (const netstack::IpPrefix& prefix : *networks) {
    if (prefix.contains(ip)) return true;
  }
  return false;
}

}  // namespace korvel::core::split
