#include "native/draxo/sshcarrier/ports/port_lists.h"

#include "native/draxo/startopts/start_options.h"
#include "lib/runtime/conn_address.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace korvel::core::ports {
namespace {

struct CustomPorts {
  std::shared_mutex mu;
  std::vector<std::string> ports;
};

CustomPorts& customCarrierPorts() {
  static CustomPorts* custom = new CustomPorts();
  return *custom;
}

void storeCustom(std::vector<std::string> ports) {
  auto& custom = customCarrierPorts();
  std::unique_lock lock(custom.mu);
  custom.ports = std::move(ports);
}

// A decimal port 1..65535 written exactly as its canonical form ("443", not "0443").
bool canonicalPort(std::string_view item) {
  const auto port = runtime::parsePort(item);
  return port && *port != 0 && std::to_string(*port) == item;
}

}  // namespace

const std::vector<std::string>& carrierFallbackPorts() {
  static const std::vector<std::string> ports{"2083", "2087", "2096", "8443", "8880", "24443", "44443", "22"};
  return ports;
}

void SetCarrierFallbackPorts(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty() || trimmed == "auto" || trimmed == "multi") {
    storeCustom({});
    return;
  }
  std::vector<std::string> ports;
  for (std::string_view item : text::split(trimmed, ',')) {
    item = text::trim(item);
    if (item == "only22") item = "22";
    if (!canonicalPort(item)) continue;
    if (std::find(ports.begin(), ports.end(), item) != ports.end()) continue;
    ports.emplace_back(item);
  }
  if (ports.empty()) {
    storeCustom({});
    return;
  }
  if (std::find(ports.begin(), ports.end(), "22") == ports.end()) ports.emplace_back("22");
  storeCustom(std::move(ports));
}

void applyGrantCarrierPorts(std::string_view startOptions) {
  const std::optional<std::vector<std::string>> ports = startopts::carrierPortsOption(startOptions);
  if (!ports) return;
  if (ports->empty()) {
    storeCustom({});
    return;
  }
  std::string joined;
  for (const auto& item : *ports) {
    if (!joined.empty()) joined += ',';
    joined += item;
  }
  SetCarrierFallbackPorts(joined);
}

ActivePorts activeCarrierPorts() {
  auto& custom = customCarrierPorts();
  std::shared_lock lock(custom.mu);
  if (custom.ports.empty()) return {carrierFallbackPorts(), false};
  return {custom.ports, custom.ports.size() == 1 && custom.ports.front() == "22"};
}

}  // namespace korvel::core::ports
