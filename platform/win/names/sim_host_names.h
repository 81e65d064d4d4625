#pragma once

// SimHostNames: the simulated machine's resolver, a facet of the shared SimHost: names a
// test added answer with their addresses, every other name finds nothing. Names compare
// without regard to ASCII case; every lookup is kept.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/names/host_names_port.h"

namespace korvel::platform::win::sim {

class SimHostNames {
 public:
  explicit SimHostNames(SimHost&) {}

  void add(const std::string& name, std::vector<netstack::IpAddress> addresses);
  std::vector<netstack::IpAddress> lookUp(std::string_view name);
  std::vector<std::string> lookups() const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, std::vector<netstack::IpAddress>> _names;
  std::vector<std::string> _lookups;
};

}  // namespace korvel::platform::win::sim
