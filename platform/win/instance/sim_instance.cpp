#include "platform/win/instance/sim_instance.h"

#include <atomic>

#include "platform/win/sim/sim_host.h"
#include "platform/win/window/sim_window_system.h"

namespace korvel::platform::win {

namespace sim {

MutexStatus SimNamedObjects::open(const std::string& name) {
  std::lock_guard lock(_mutex);
  if (_failNext) {
    _failNext = false;
    return MutexStatus::failed;
  }
  const int before = _handles[name]++;
  return before == 0 ? MutexStatus::created : MutexStatus::alreadyExisted;
}

void SimNamedObjects::close(const std::string& name) {
  std::lock_guard lock(_mutex);
  const auto it = _handles.find(name);
  if (it != _handles.end() && --it->second <= 0) _handles.erase(it);
}

bool SimNamedObjects::exists(const std::string& name) const {
  std::lock_guard lock(_mutex);
  return _handles.count(name) == 1;
}

void SimHandOver::serve(WindowSystem& windows, toolkit::async::Executor& uiThread, ForwardedLinksHandler onLinks,
                        std::uint64_t serviceId) {
  std::lock_guard lock(_mutex);
  _services[serviceId] = Service{&windows, &uiThread, std::move(onLinks)};
}

void SimHandOver::stop(std::uint64_t serviceId) {
  std::lock_guard lock(_mutex);
  _services.erase(serviceId);
}

bool SimHandOver::forward(WindowHandle window, std::vector<std::string> arguments) {
  std::lock_guard lock(_mutex);
  _forwardings.push_back({window, arguments});
  for (auto& [id, service] : _services) {
    if (service.windows->isWindow(window)) {
      // Delivered on the receiving process's UI thread, like a posted message.
      service.uiThread->post([onLinks = service.onLinks, arguments = std::move(arguments)]() mutable {
        onLinks(std::move(arguments));
      });
      return true;
    }
  }
  return false;
}

std::vector<SimHandOver::Forwarding> SimHandOver::forwardings() const {
  std::lock_guard lock(_mutex);
  return _forwardings;
}

}  // namespace sim

namespace {

class SimMutexHandle final : public NamedMutexHandle {
 public:
  SimMutexHandle(sim::SimNamedObjects& objects, std::string name) : _objects(objects), _name(std::move(name)) {}
  ~SimMutexHandle() override { _objects.close(_name); }

 private:
  sim::SimNamedObjects& _objects;
  std::string _name;
};

class SimHandOverService final : public HandOverService {
 public:
  SimHandOverService(sim::SimHandOver& handOver, std::uint64_t id) : _handOver(handOver), _id(id) {}
  ~SimHandOverService() override { _handOver.stop(_id); }

 private:
  sim::SimHandOver& _handOver;
  std::uint64_t _id;
};

class SimInstancePort final : public InstancePort {
 public:
  explicit SimInstancePort(sim::SimHost& host) : _host(host) {}

  SessionMutex createSessionMutex(const std::string& name) override {
    auto& objects = _host.facet<sim::SimNamedObjects>();
    SessionMutex result;
    result.status = objects.open(name);
    if (result.status != MutexStatus::failed) result.handle = std::make_unique<SimMutexHandle>(objects, name);
    return result;
  }

  // The sim's calls are instant: the limits never run out.
  std::optional<InstanceWindow> findInstanceWindow(const std::string& className, const std::string& title,
                                                   time::Duration) override {
    for (const auto& record : desktop().windows().all()) {
      if (!record->info.parent && record->procedure && record->info.className == className &&
          record->info.title == title) {
        return InstanceWindow{record->handle};
      }
    }
    return std::nullopt;
  }

  bool restoreAndForeground(const InstanceWindow& window, time::Duration) override {
    const auto record = desktop().windows().find(window.id);
    if (!record) return false;
    record->info.visible = true;
    record->info.minimized = false;
    desktop().windows().setForeground(window.id);
    return true;
  }

  bool forwardLinks(const InstanceWindow& window, const std::vector<std::string>& arguments,
                    time::Duration) override {
    return _host.facet<sim::SimHandOver>().forward(window.id, arguments);
  }

  std::unique_ptr<HandOverService> serveHandOver(WindowSystem& windows, toolkit::async::Executor& uiThread,
                                                 ForwardedLinksHandler onLinks) override {
    static std::atomic<std::uint64_t> nextId{1};
    const auto id = nextId++;
    auto& handOver = _host.facet<sim::SimHandOver>();
    handOver.serve(windows, uiThread, std::move(onLinks), id);
    return std::make_unique<SimHandOverService>(handOver, id);
  }

 private:
  sim::SimDesktop& desktop() { return _host.facet<sim::SimDesktop>(); }
  sim::SimHost& _host;
};

}  // namespace

std::unique_ptr<InstancePort> makeSimInstancePort(sim::SimHost& host) {
  return std::make_unique<SimInstancePort>(host);
}

}  // namespace korvel::platform::win
