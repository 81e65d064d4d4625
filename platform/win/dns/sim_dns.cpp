/*
 * Keeps DNS settings per interface in memory and answers the port's calls from them. SimDnsPort
 * forwards to a SimDns, where set, get and flush first check whether the function was taken away,
 * then work on the stored entries. Tests shape the answers through planted failures and read back
 * the recorded calls and flushes. One mutex guards the shared state; functions ending in Locked
 * expect the caller to hold it.
 */
#include "platform/win/dns/sim_dns.h"

#include "platform/win/dns/name_server_list.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

// The flags set accepts; a bit outside them makes the call fail with invalidParameter. get reports
// all three.
constexpr std::uint64_t kKnownFlags = kDnsSettingNameServer | kDnsSettingSearchList | kDnsSettingDomain;

// Holds only a reference, so the SimDns must outlive the port.
class SimDnsPort final : public DnsPort {
 public:
  explicit SimDnsPort(SimDns& dns) : _dns(dns) {}

  bool lookUp(DnsFunction function) const override { return _dns.available(function); }
  std::uint32_t setInterfaceDnsSettings(InterfaceLuid interface, const InterfaceDnsSettings& settings) override {
    return _dns.set(interface, settings);
  }
  std::uint32_t getInterfaceDnsSettings(InterfaceLuid interface, InterfaceDnsSettings& out) const override {
    return _dns.get(interface, out);
  }
  bool flushResolverCache() override { return _dns.flush(); }

 private:
  SimDns& _dns;
};

}  // namespace

SimDns::SimDns(SimHost& host) : _clock(host.clock()) {}

void SimDns::addInterface(InterfaceLuid interface, SimDnsInterface settings) {
  std::lock_guard lock(_mutex);
  // An existing entry is replaced whole, including a static list set earlier; planted failures for
  // the interface stay.
  _interfaces[interface] = std::move(settings);
}

void SimDns::followInterfaces(std::function<bool(InterfaceLuid)> exists) {
  std::lock_guard lock(_mutex);
  _followed = std::move(exists);
}

SimDnsInterface* SimDns::findLocked(InterfaceLuid interface) const {
  if (const auto it = _interfaces.find(interface); it != _interfaces.end()) return &it->second;
  // A followed interface gets an empty entry on first use, even from the const get, which is why
  // the map is mutable. The callback runs with the mutex held and must not call back into this
  // object, since the mutex is not recursive.
  if (_followed && _followed(interface)) return &_interfaces[interface];
  return nullptr;
}

void SimDns::removeInterface(InterfaceLuid interface) {
  std::lock_guard lock(_mutex);
  _interfaces.erase(interface);
}

std::optional<SimDnsInterface> SimDns::interfaceSettings(InterfaceLuid interface) const {
  std::lock_guard lock(_mutex);
  // Looks only at stored entries, so a followed interface that no set or get has touched yet gives
  // none.
  const auto it = _interfaces.find(interface);
  if (it == _interfaces.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> SimDns::effectiveServers(InterfaceLuid interface) const {
  // interfaceSettings takes the lock and returns a copy; locking here as well would deadlock.
  const auto settings = interfaceSettings(interface);
  if (!settings) return {};
  return settings->staticServers ? *settings->staticServers : settings->automaticServers;
}

void SimDns::setAvailable(DnsFunction function, bool available) {
  std::lock_guard lock(_mutex);
  if (available) {
    _missing.erase(function);
  } else {
    _missing.insert(function);
  }
}

void SimDns::failSet(InterfaceLuid interface, std::uint32_t code) {
  std::lock_guard lock(_mutex);
  // An interface that is not known still answers notFound, because applyLocked checks that before
  // the planted code.
  _setFailures[interface] = code;
}

void SimDns::failFlush() {
  std::lock_guard lock(_mutex);
  _flushFails = true;
}

// Functions taken away with setAvailable stay away; only the planted failures are cleared.
void SimDns::clearFailures() {
  std::lock_guard lock(_mutex);
  _setFailures.clear();
  _flushFails = false;
}

std::vector<DnsSettingsCall> SimDns::setCalls() const {
  std::lock_guard lock(_mutex);
  return _setCalls;
}

std::vector<time::MonoTime> SimDns::flushes() const {
  std::lock_guard lock(_mutex);
  return _flushes;
}

bool SimDns::available(DnsFunction function) const {
  std::lock_guard lock(_mutex);
  return !_missing.contains(function);
}

std::uint32_t SimDns::applyLocked(InterfaceLuid interface, const InterfaceDnsSettings& settings) {
  SimDnsInterface* found = findLocked(interface);
  if (found == nullptr) return code(Win32Error::notFound);
  // A planted failure comes before validation, so even a malformed call gets the planted code.
  if (const auto failure = _setFailures.find(interface); failure != _setFailures.end()) return failure->second;
  if (settings.version != 1 || (settings.flags & ~kKnownFlags) != 0) return code(Win32Error::invalidParameter);
  std::optional<std::vector<std::string>> servers;
  if (settings.flags & kDnsSettingNameServer) {
    // Parsing comes before the first write to the entry, so a bad server list leaves the domain
    // and search list unchanged too.
    servers = parseNameServers(settings.nameServer);
    if (!servers) return code(Win32Error::invalidParameter);
  }
  auto& state = *found;
  if (servers) {
    state.staticServers = servers->empty() ? std::nullopt : servers;
  }
  // Only flagged fields are written; a value passed without its flag is ignored.
  if (settings.flags & kDnsSettingDomain) state.domain = settings.domain;
  if (settings.flags & kDnsSettingSearchList) state.searchList = settings.searchList;
  return 0;
}

std::uint32_t SimDns::set(InterfaceLuid interface, const InterfaceDnsSettings& settings) {
  std::lock_guard lock(_mutex);
  // A missing function returns before the call is recorded, as if it never reached the system.
  // Calls that fail in applyLocked are recorded with their result.
  if (_missing.contains(DnsFunction::setInterfaceDnsSettings)) return code(Win32Error::procNotFound);
  const std::uint32_t result = applyLocked(interface, settings);
  _setCalls.push_back(DnsSettingsCall{_clock.now(), interface, settings, result});
  return result;
}

std::uint32_t SimDns::get(InterfaceLuid interface, InterfaceDnsSettings& out) const {
  std::lock_guard lock(_mutex);
  if (_missing.contains(DnsFunction::getInterfaceDnsSettings)) return code(Win32Error::procNotFound);
  const SimDnsInterface* found = findLocked(interface);
  if (found == nullptr) return code(Win32Error::notFound);
  const auto& state = *found;
  // Only static servers are reported; with automatic ones the name server string is empty, so a
  // caller can tell the two apart.
  out = InterfaceDnsSettings{.version = 1,
                             .flags = kKnownFlags,
                             .domain = state.domain,
                             .nameServer = state.staticServers ? joinNameServers(*state.staticServers) : std::string(),
                             .searchList = state.searchList};
  return 0;
}

bool SimDns::flush() {
  std::lock_guard lock(_mutex);
  // A failed flush leaves no entry, so flushes counts successful ones only.
  if (_missing.contains(DnsFunction::flushResolverCache) || _flushFails) return false;
  _flushes.push_back(_clock.now());
  return true;
}

std::unique_ptr<DnsPort> makeDnsPortOver(SimDns& dns) { return std::make_unique<SimDnsPort>(dns); }

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<DnsPort> makeSimDnsPort(sim::SimHost& host) { return sim::makeDnsPortOver(host.facet<sim::SimDns>()); }

}  // namespace korvel::platform::win
