/*
 * Chooses which ports a tunnel start tries and puts the chosen one into the configuration text.
 * The configured port and the remembered one feed order, whose rungs are then written in by
 * withEndpointPort. Reading and rewriting find the port through the same helper, so they agree on
 * where it sits. The only lasting state is one preference per service, and a failure to read or
 * write it never reaches the caller.
 */
#include "app/services/connection/connect/vpn_port_ladder.h"

#include <algorithm>
#include <climits>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"
#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool validPort(std::optional<int> port) { return port && *port >= 1 && *port <= 65535; }

// Where the port of an endpoint value begins; none for a value without a port.
std::optional<std::size_t> portIndex(std::string_view value) {
  // The offset counts from the start of the value: "h:51820" gives 2. A value ending in a bare
  // colon has an empty port and counts as having none.
  const std::optional<wgconf::EndpointParts> parts = wgconf::splitEndpoint(value);
  if (!parts || parts->port.empty()) return std::nullopt;
  return parts->portOffset;
}

// The id is taken by value because the coroutine outlives the call that starts it; a reference
// could dangle after the first co_await.
Task<std::optional<int>> rememberedTask(std::string serviceId) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::int64_t> stored = prefs->getInt(VpnPortLadder::_prefKey(serviceId));
    // The range is checked on the 64-bit value, before the cast could turn a damaged entry into a
    // plausible port.
    if (stored && *stored >= 1 && *stored <= 65535) co_return static_cast<int>(*stored);
  } catch (...) {
  }
  co_return std::nullopt;
}

Task<> rememberTask(std::string serviceId, int port) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setInt(VpnPortLadder::_prefKey(serviceId), port);
  } catch (...) {
    log::debug("VpnPortLadder", "could not remember " + std::to_string(port) + ": " +
                                    toolkit::async::describe(std::current_exception()));
  }
}

}  // namespace

const std::vector<int>& VpnPortLadder::candidatePorts() {
  static const std::vector<int> ports{443, 3478, 585, 123};
  return ports;
}

// Returns a copy, because the parsed configuration holding the entry ends with this function.
std::optional<std::string> VpnPortLadder::_endpointValueOf(std::string_view line) {
  const std::optional<wgconf::ConfigText> config = wgconf::readConfigText(line);
  const wgconf::Entry* endpoint = config ? config->first("endpoint") : nullptr;
  if (endpoint == nullptr) return std::nullopt;
  return std::string(endpoint->value);
}

std::optional<std::size_t> VpnPortLadder::_portIndexOf(std::string_view value) { return portIndex(value); }

std::optional<int> VpnPortLadder::endpointPortOf(std::string_view config) {
  const std::optional<wgconf::ConfigText> read = wgconf::readConfigText(config);
  if (!read) return std::nullopt;
  for (const wgconf::Entry* endpoint : read->all("endpoint")) {
    const std::optional<std::size_t> at = portIndex(endpoint->value);
    if (!at) continue;
    const std::optional<std::uint64_t> port = text::wholeNumber(endpoint->value.substr(*at));
    // An endpoint whose port is not a whole number is passed over, and the next endpoint may still
    // answer.
    if (!port) continue;
    // Capping keeps a huge number from wrapping in the cast. The result can still lie above 65535;
    // order drops such a port.
    return static_cast<int>(std::min<std::uint64_t>(*port, INT_MAX));
  }
  return std::nullopt;
}

std::string VpnPortLadder::withEndpointPort(std::string_view config, int port) {
  const std::optional<wgconf::ConfigText> read = wgconf::readConfigText(config);
  if (!read) return std::string(config);
  std::string out;
  std::size_t copied = 0;  // how much of the text is in `out`
  for (const wgconf::Entry* endpoint : read->all("endpoint")) {
    const std::optional<std::size_t> at = portIndex(endpoint->value);
    if (!at) continue;
    // Turns the offset within the value into one within the whole text. For "Endpoint = h:51820"
    // the value starts at 11 and the port at 13, so 13 characters are copied, the new port is
    // added and copying resumes at 18. This relies on the entries coming in text order.
    const std::size_t portAt = endpoint->valueOffset + *at;
    out.append(config.substr(copied, portAt - copied));
    out += std::to_string(port);
    copied = endpoint->valueOffset + endpoint->value.size();
  }
  out.append(config.substr(copied));
  return out;
}

// With 51820 configured and 443 remembered the ladder is 443, 51820, 3478, as the fixed 443 is a
// repeat. With neither it is 443, 3478, 585.
std::vector<int> VpnPortLadder::order(std::optional<int> configPort, std::optional<int> rememberedPort) {
  std::vector<int> ladder;
  const auto add = [&ladder](int port) {
    if (std::find(ladder.begin(), ladder.end(), port) == ladder.end()) ladder.push_back(port);
  };
  if (validPort(rememberedPort)) add(*rememberedPort);
  if (validPort(configPort)) add(*configPort);
  for (int port : candidatePorts()) add(port);
  // Taking the smaller size means resize can only cut, never pad the ladder with zero ports.
  ladder.resize(std::min<std::size_t>(ladder.size(), kMaxRungs));
  return ladder;
}

Future<std::optional<int>> VpnPortLadder::rememberedPort(std::string serviceId) {
  if (serviceId.empty()) return toolkit::async::makeReadyFuture(std::optional<int>());
  return rememberedTask(std::move(serviceId)).future();
}

void VpnPortLadder::remember(std::string serviceId, int port) {
  if (serviceId.empty()) return;
  // Nobody waits for the write, so its future is explicitly let go.
  rememberTask(std::move(serviceId), port).future().ignore();
}

// Reading and writing must share this key; changing the prefix would orphan every port already
// stored.
std::string VpnPortLadder::_prefKey(const std::string& serviceId) { return "vpn.port.korvel." + serviceId; }

}  // namespace korvel::app
