#pragma once

// What the tunnel start attaches to a tunnel after building it: the carriers' status
// sources, the connect stages of the start, and the carriers' reconnect verdict. Attached
// once in the normal course, read by the pollers at any time from any thread: readers take
// a copy of the pointers under a short lock and work on the copies.

#include "native/draxo/stages/connect/connect_stages.h"
#include "native/draxo/tunnel/metrics/carrier_sources.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace korvel::core::tunnel {

class TunnelAttachments {
 public:
  void setCarriers(CarrierSources sources) {
    auto shared = std::make_shared<const CarrierSources>(std::move(sources));
    std::lock_guard lock(_mu);
    _carriers = std::move(shared);
  }
  // None until the start attached them.
  std::shared_ptr<const CarrierSources> carriers() const {
    std::lock_guard lock(_mu);
    return _carriers;
  }

  void setStages(std::shared_ptr<stages::ConnectStages> stages) {
    std::lock_guard lock(_mu);
    _stages = std::move(stages);
  }
  std::shared_ptr<stages::ConnectStages> stages() const {
    std::lock_guard lock(_mu);
    return _stages;
  }

  void setReconnect(bool on) { _reconnect.store(on, std::memory_order_release); }
  bool reconnect() const { return _reconnect.load(std::memory_order_acquire); }

 private:
  mutable std::mutex _mu;
  std::shared_ptr<const CarrierSources> _carriers;   // under _mu
  std::shared_ptr<stages::ConnectStages> _stages;    // under _mu
  std::atomic<bool> _reconnect{false};
};

}  // namespace korvel::core::tunnel
