#pragma once

// SimServiceManager: the simulated Service Control Manager, a facet of the shared SimHost.
// Services appear, change state and go away by timelines on the virtual clock, the way an
// outside tool's install or uninstall plays out:
//
//   auto& scm = host.facet<SimServiceManager>();
//   using S = SimServiceManager;
//   scm.play(u"WireGuardTunnel$KorvelVPN", {S::becomes(0ms, ServiceState::startPending),
//                                           S::becomes(600ms, ServiceState::running)});
//   scm.play(u"WireGuardTunnel$KorvelVPN", {S::becomes(0ms, ServiceState::stopPending),
//                                           S::removed(300ms)});   // replaces what was pending
//   scm.failOpenManager(code(Win32Error::accessDenied));            // until failOpenManager(0)
//
// Step delays count from the step before (the first from the call). A state step creates the
// service when it is absent. A service removed while a handle to it is open stays marked for
// deletion until that handle closes, as the manager keeps it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "lib/time/virtual_clock.h"
#include "platform/win/services/service_port.h"

namespace korvel::platform::win::sim {

class SimHost;

class SimServiceManager {
 public:
  // Where a service marked for deletion shows it: opening it fails with 1072, or opening
  // succeeds and the status query fails with 1072.
  enum class DeletionSeen { atOpen, atQuery };

  struct Step {
    enum class Kind { state, markForDelete, remove };
    time::Duration after{};
    Kind kind = Kind::state;
    ServiceState state = ServiceState::stopped;
    DeletionSeen seen = DeletionSeen::atOpen;
  };
  static Step becomes(time::Duration after, ServiceState state) { return {after, Step::Kind::state, state, {}}; }
  static Step markedForDelete(time::Duration after, DeletionSeen seen = DeletionSeen::atOpen) {
    return {after, Step::Kind::markForDelete, ServiceState::stopPending, seen};
  }
  static Step removed(time::Duration after) { return {after, Step::Kind::remove, ServiceState::stopped, {}}; }

  struct Service {
    std::u16string name;  // as first created
    ServiceState state = ServiceState::stopped;
    std::optional<DeletionSeen> markedForDelete;
    int openHandles = 0;
  };

  explicit SimServiceManager(SimHost& host);
  ~SimServiceManager();
  SimServiceManager(const SimServiceManager&) = delete;
  SimServiceManager& operator=(const SimServiceManager&) = delete;

  // Plays `timeline` for the service, dropping the steps still pending from an earlier one.
  // Steps due now apply before play() returns.
  void play(const std::u16string& name, std::vector<Step> timeline);
  // Shorthands that apply at once (and drop what was pending).
  void put(const std::u16string& name, ServiceState state);
  void remove(const std::u16string& name);

  std::optional<Service> find(const std::u16string& name) const;
  std::vector<Service> services() const;
  // Steps still to come, over every service.
  std::size_t pendingSteps() const;

  // Injected failures (0 clears): every open of the manager / open or query of the service
  // answers this error.
  void failOpenManager(std::uint32_t error);
  void failOpenService(const std::u16string& name, std::uint32_t error);
  void failQuery(const std::u16string& name, std::uint32_t error);
  // Status queries answered so far (successful or not).
  int queries() const;

  // The port's steps.
  ManagerOpenResult openManager();
  // On success `key` names the entry the handle holds.
  ServiceOpenResult openService(const std::u16string& name, std::string& key);
  ServiceStatusResult queryStatus(const std::string& key);
  void closeService(const std::string& key);

 private:
  struct Entry {
    Service service;
    bool removed = false;  // gone from the database; kept while handles are open
    std::vector<time::VirtualClock::WakeId> pending;
  };
  static std::string keyOf(const std::u16string& name);
  void applyLocked(const std::string& key, const std::u16string& name, const Step& step);
  void cancelPendingLocked(Entry& entry);
  void dropIfGoneLocked(const std::string& key);

  time::VirtualClock& _clock;
  mutable std::mutex _mutex;
  std::map<std::string, Entry> _entries;  // by keyOf(name)
  std::uint32_t _openManagerError = 0;
  std::map<std::string, std::uint32_t> _openErrors;
  std::map<std::string, std::uint32_t> _queryErrors;
  int _queries = 0;
};

// A service port over a SimServiceManager (the facet, or another the caller keeps alive).
std::unique_ptr<ServicePort> makeServicePortOver(SimServiceManager& manager);

}  // namespace korvel::platform::win::sim
