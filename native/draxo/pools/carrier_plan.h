#pragma once

// The carrier plan of a start: the profile's endpoints (base first), which one is
// preferred, and which SSH settings each carrier slot dials on each endpoint. Odd slots
// swap an endpoint's address and alternate (IPv6) address, so the carriers spread over both
// families; alternate addresses are kept only when the path has IPv6.

#include "native/draxo/core/ssh/ssh_config.h"

#include <atomic>
#include <memory>
#include <vector>

namespace korvel::core::pools {

class carrierPlan {
 public:
  carrierPlan(std::vector<draxo::SSHConfig> endpoints, bool pathHasIPv6);

  // 1 plus the number of extra endpoints.
  int endpointCount() const { return static_cast<int>(_endpoints.size()); }
  // The settings for (endpoint, slot); an index out of range gives the base endpoint's.
  draxo::SSHConfig endpointConfig(int endpoint, int slot) const;
  // The preferred endpoint, or 0 when none is (or it is out of range).
  int preferredIndex() const;
  bool hasPreferred() const { return _preferred.load() >= 0; }
  // Sets the preferred endpoint when the index is in range.
  void setPreferred(int index);

  // Protocol 2 keeps a standby carrier (set from the feature "draxo2_standby").
  bool standby() const { return _standby.load(); }
  void setStandby(bool on) { _standby.store(on); }
  // Address-family health is not tracked in this build: never dual-stack.
  bool dualStack() const { return false; }

 private:
  std::vector<draxo::SSHConfig> _endpoints;
  std::atomic<int> _preferred{-1};
  std::atomic<bool> _standby{false};
};

// The plan of the base configuration and the extra ones, with no preferred endpoint.
std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            bool pathHasIPv6);

}  // namespace korvel::core::pools
