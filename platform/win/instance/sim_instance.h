#pragma once

// Simulated single-instance objects, facets of the SimHost:
//  - SimNamedObjects: the machine's named kernel objects (only their existence matters);
//    a test can make the next creation fail;
//  - SimHandOver: which window serves forwarded links for its process, and every
//    forwarding made, for tests to read.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/instance/instance_port.h"

namespace korvel::platform::win::sim {

class SimNamedObjects {
 public:
  explicit SimNamedObjects(SimHost&) {}

  // created / alreadyExisted, and one more open handle; failed when told to fail.
  MutexStatus open(const std::string& name);
  void close(const std::string& name);
  bool exists(const std::string& name) const;
  void failNextCreation() { std::lock_guard lock(_mutex); _failNext = true; }

 private:
  mutable std::mutex _mutex;
  std::map<std::string, int> _handles;
  bool _failNext = false;
};

class SimHandOver {
 public:
  struct Forwarding {
    WindowHandle window;
    std::vector<std::string> arguments;
  };

  explicit SimHandOver(SimHost&) {}

  void serve(WindowSystem& windows, toolkit::async::Executor& uiThread, ForwardedLinksHandler onLinks,
             std::uint64_t serviceId);
  void stop(std::uint64_t serviceId);
  bool forward(WindowHandle window, std::vector<std::string> arguments);
  std::vector<Forwarding> forwardings() const;

 private:
  struct Service {
    WindowSystem* windows;
    toolkit::async::Executor* uiThread;
    ForwardedLinksHandler onLinks;
  };
  mutable std::mutex _mutex;
  std::map<std::uint64_t, Service> _services;
  std::vector<Forwarding> _forwardings;
};

}  // namespace korvel::platform::win::sim
