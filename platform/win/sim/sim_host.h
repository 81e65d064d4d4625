#pragma once

// SimHost: one simulated Windows machine, in memory, on the shared virtual clock.
//
// A test makes one host and hands it to every runner instance it starts, so a second
// start (or a "restart" after the first one ended) sees what earlier runs left: named
// objects, windows, tasks, files, registry values. Each API area keeps its simulated state
// in a facet of its own, created on first use and kept for the host's life:
//
//   time::VirtualClock clock;
//   sim::SimHost host(clock);
//   auto& tasks = host.facet<SimTaskScheduler>();   // SimTaskScheduler(SimHost&)
//   auto& again = host.facet<SimTaskScheduler>();   // the same object
//
// A facet type needs a constructor taking SimHost&; it may ask for other facets there.
// facet() is safe from any thread; what a facet does with its own state is its business.

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::platform::win::sim {

class SimHost {
 public:
  explicit SimHost(time::VirtualClock& clock) : _clock(clock) {}
  // Facets go in the reverse order of their creation, so one may rely on those it asked for.
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  time::VirtualClock& clock() const { return _clock; }

  template <class Facet>
  Facet& facet() {
    std::unique_lock lock(_mutex);
    if (auto it = _facets.find(typeid(Facet)); it != _facets.end()) {
      return *static_cast<Facet*>(it->second.get());
    }
    // Made outside the lock so its constructor may ask for other facets.
    lock.unlock();
    auto made = std::make_shared<Facet>(*this);
    lock.lock();
    auto [it, inserted] = _facets.emplace(typeid(Facet), made);
    if (inserted) {
      _order.push_back(made);
    }
    return *static_cast<Facet*>(it->second.get());
  }

 private:
  time::VirtualClock& _clock;
  std::mutex _mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> _facets;
  std::vector<std::shared_ptr<void>> _order;
};

}  // namespace korvel::platform::win::sim
