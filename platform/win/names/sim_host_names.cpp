#include "platform/win/names/sim_host_names.h"

#include "lib/text/ascii_case.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

void SimHostNames::add(const std::string& name, std::vector<netstack::IpAddress> addresses) {
  std::lock_guard lock(_mutex);
  _names[text::asciiLower(name)] = std::move(addresses);
}

std::vector<netstack::IpAddress> SimHostNames::lookUp(std::string_view name) {
  std::lock_guard lock(_mutex);
  _lookups.emplace_back(name);
  const auto it = _names.find(text::asciiLower(name));
  return it == _names.end() ? std::vector<netstack::IpAddress>{} : it->second;
}

std::vector<std::string> SimHostNames::lookups() const {
  std::lock_guard lock(_mutex);
  return _lookups;
}

namespace {

class SimHostNamesPort final : public HostNamesPort {
 public:
  explicit SimHostNamesPort(SimHostNames& names) : _names(names) {}
  std::vector<netstack::IpAddress> ipv4StreamAddresses(std::string_view host) override {
    std::vector<netstack::IpAddress> v4;
    for (const auto& address : _names.lookUp(host)) {
      if (address.isV4()) v4.push_back(address);
    }
    return v4;
  }

 private:
  SimHostNames& _names;
};

}  // namespace

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<HostNamesPort> makeSimHostNamesPort(sim::SimHost& host) {
  return std::make_unique<sim::SimHostNamesPort>(host.facet<sim::SimHostNames>());
}

}  // namespace korvel::platform::win
