#include "platform/win/services/sim_service_manager.h"

#include "lib/text/utf16.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

class SimManagerHandle final : public ServiceManagerHandle {};

class SimServiceHandle final : public ServiceHandle {
 public:
  SimServiceHandle(SimServiceManager& manager, std::string key) : _manager(manager), _key(std::move(key)) {}
  ~SimServiceHandle() override { _manager.closeService(_key); }
  const std::string& key() const { return _key; }

 private:
  SimServiceManager& _manager;
  std::string _key;
};

class SimServicePort final : public ServicePort {
 public:
  explicit SimServicePort(SimServiceManager& manager) : _manager(manager) {}

  ManagerOpenResult openManager(ManagerAccess) override { return _manager.openManager(); }

  ServiceOpenResult openService(ServiceManagerHandle& manager, const std::u16string& name,
                                ServiceAccess) override {
    if (dynamic_cast<SimManagerHandle*>(&manager) == nullptr) {
      return {nullptr, code(Win32Error::invalidHandle)};
    }
    std::string key;
    auto opened = _manager.openService(name, key);
    if (opened.error != 0) return opened;
    return {std::make_unique<SimServiceHandle>(_manager, std::move(key)), 0};
  }

  ServiceStatusResult queryStatus(ServiceHandle& service) override {
    auto* handle = dynamic_cast<SimServiceHandle*>(&service);
    if (handle == nullptr) return {false, {}, code(Win32Error::invalidHandle)};
    return _manager.queryStatus(handle->key());
  }

 private:
  SimServiceManager& _manager;
};

}  // namespace

SimServiceManager::SimServiceManager(SimHost& host) : _clock(host.clock()) {}

SimServiceManager::~SimServiceManager() {
  std::lock_guard lock(_mutex);
  for (auto& [key, entry] : _entries) cancelPendingLocked(entry);
}

std::string SimServiceManager::keyOf(const std::u16string& name) {
  return lowerPathText(text::utf8FromUtf16Lossy(name));
}

void SimServiceManager::cancelPendingLocked(Entry& entry) {
  for (const auto id : entry.pending) _clock.cancel(id);
  entry.pending.clear();
}

void SimServiceManager::dropIfGoneLocked(const std::string& key) {
  const auto it = _entries.find(key);
  if (it != _entries.end() && it->second.removed && it->second.service.openHandles == 0 &&
      it->second.pending.empty()) {
    _entries.erase(it);
  }
}

void SimServiceManager::applyLocked(const std::string& key, const std::u16string& name, const Step& step) {
  auto [it, made] = _entries.try_emplace(key);
  Entry& entry = it->second;
  if (made) {
    entry.service.name = name;
    entry.removed = step.kind != Step::Kind::state;
  }
  switch (step.kind) {
    case Step::Kind::state:
      if (entry.removed) {
        // Made again after a removal: a new service under the old name.
        entry.removed = false;
        entry.service.markedForDelete.reset();
        entry.service.name = name;
      }
      entry.service.state = step.state;
      break;
    case Step::Kind::markForDelete:
      entry.service.markedForDelete = step.seen;
      entry.service.state = ServiceState::stopPending;
      break;
    case Step::Kind::remove:
      entry.removed = true;
      break;
  }
}

void SimServiceManager::play(const std::u16string& name, std::vector<Step> timeline) {
  const std::string key = keyOf(name);
  std::lock_guard lock(_mutex);
  if (auto it = _entries.find(key); it != _entries.end()) cancelPendingLocked(it->second);
  time::Duration at{};
  for (const Step& step : timeline) {
    at += step.after;
    if (at <= time::Duration::zero()) {
      applyLocked(key, name, step);
      continue;
    }
    const auto id = _clock.scheduleAfter(at, [this, key, name, step] {
      std::lock_guard wakeLock(_mutex);
      auto found = _entries.find(key);
      if (found == _entries.end()) return;
      // This wake-up is no longer pending; the ones after it still are.
      auto& pending = found->second.pending;
      if (!pending.empty()) pending.erase(pending.begin());
      applyLocked(key, name, step);
      dropIfGoneLocked(key);
    });
    // A service that does not exist yet holds its pending steps in an entry marked removed.
    auto [it, made] = _entries.try_emplace(key);
    if (made) it->second.removed = true;
    it->second.pending.push_back(id);
  }
  dropIfGoneLocked(key);
}

void SimServiceManager::put(const std::u16string& name, ServiceState state) { play(name, {becomes({}, state)}); }

void SimServiceManager::remove(const std::u16string& name) { play(name, {removed({})}); }

std::optional<SimServiceManager::Service> SimServiceManager::find(const std::u16string& name) const {
  std::lock_guard lock(_mutex);
  const auto it = _entries.find(keyOf(name));
  if (it == _entries.end() || it->second.removed) return std::nullopt;
  return it->second.service;
}

std::vector<SimServiceManager::Service> SimServiceManager::services() const {
  std::lock_guard lock(_mutex);
  std::vector<Service> out;
  for (const auto& [key, entry] : _entries) {
    if (!entry.removed) out.push_back(entry.service);
  }
  return out;
}

std::size_t SimServiceManager::pendingSteps() const {
  std::lock_guard lock(_mutex);
  std::size_t count = 0;
  for (const auto& [key, entry] : _entries) count += entry.pending.size();
  return count;
}

void SimServiceManager::failOpenManager(std::uint32_t error) {
  std::lock_guard lock(_mutex);
  _openManagerError = error;
}

void SimServiceManager::failOpenService(const std::u16string& name, std::uint32_t error) {
  std::lock_guard lock(_mutex);
  if (error == 0) {
    _openErrors.erase(keyOf(name));
  } else {
    _openErrors[keyOf(name)] = error;
  }
}

void SimServiceManager::failQuery(const std::u16string& name, std::uint32_t error) {
  std::lock_guard lock(_mutex);
  if (error == 0) {
    _queryErrors.erase(keyOf(name));
  } else {
    _queryErrors[keyOf(name)] = error;
  }
}

int SimServiceManager::queries() const {
  std::lock_guard lock(_mutex);
  return _queries;
}

ManagerOpenResult SimServiceManager::openManager() {
  std::lock_guard lock(_mutex);
  if (_openManagerError != 0) return {nullptr, _openManagerError};
  return {std::make_unique<SimManagerHandle>(), 0};
}

ServiceOpenResult SimServiceManager::openService(const std::u16string& name, std::string& key) {
  key = keyOf(name);
  std::lock_guard lock(_mutex);
  if (const auto failure = _openErrors.find(key); failure != _openErrors.end()) {
    return {nullptr, failure->second};
  }
  const auto it = _entries.find(key);
  if (it == _entries.end()) return {nullptr, code(Win32Error::serviceDoesNotExist)};
  Entry& entry = it->second;
  if (entry.removed) {
    // Still held open elsewhere: the manager keeps it marked for deletion.
    return {nullptr, entry.service.openHandles > 0 ? code(Win32Error::serviceMarkedForDelete)
                                                   : code(Win32Error::serviceDoesNotExist)};
  }
  if (entry.service.markedForDelete == DeletionSeen::atOpen) {
    return {nullptr, code(Win32Error::serviceMarkedForDelete)};
  }
  ++entry.service.openHandles;
  // The port wraps it in a handle that calls closeService(key).
  return {nullptr, 0};
}

ServiceStatusResult SimServiceManager::queryStatus(const std::string& key) {
  std::lock_guard lock(_mutex);
  ++_queries;
  if (const auto failure = _queryErrors.find(key); failure != _queryErrors.end()) {
    return {false, {}, failure->second};
  }
  const auto it = _entries.find(key);
  if (it == _entries.end()) return {false, {}, code(Win32Error::invalidHandle)};
  const Entry& entry = it->second;
  if (entry.removed || entry.service.markedForDelete) {
    return {false, {}, code(Win32Error::serviceMarkedForDelete)};
  }
  return {true, {code(entry.service.state)}, 0};
}

void SimServiceManager::closeService(const std::string& key) {
  std::lock_guard lock(_mutex);
  const auto it = _entries.find(key);
  if (it == _entries.end()) return;
  if (it->second.service.openHandles > 0) --it->second.service.openHandles;
  dropIfGoneLocked(key);
}

std::unique_ptr<ServicePort> makeServicePortOver(SimServiceManager& manager) {
  return std::make_unique<SimServicePort>(manager);
}

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<ServicePort> makeSimServicePort(sim::SimHost& host) {
  return sim::makeServicePortOver(host.facet<sim::SimServiceManager>());
}

}  // namespace korvel::platform::win
