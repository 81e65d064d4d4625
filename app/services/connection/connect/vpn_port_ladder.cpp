#include "app/services/connection/connect/vpn_port_ladder.h"

#include <algorithm>
#include <climits>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool validPort(std::optional<int> port) { return port && *port >= 1 && *port <= 65535; }

// Where the first "=" of an endpoint line is; none for any other line.
std::optional<std::size_t> endpointEqualsOf(std::string_view line) {
  const std::string_view body = text::trimStart(line);
  if (body.empty() || body.front() == '#' || body.front() == ';') return std::nullopt;
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  if (text::asciiLower(text::trim(body.substr(0, eq))) != "endpoint") return std::nullopt;
  if (text::trim(body.substr(eq + 1)).empty()) return std::nullopt;
  return line.size() - body.size() + eq;
}

Task<std::optional<int>> rememberedTask(std::string serviceId) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::int64_t> stored = prefs->getInt(VpnPortLadder::_prefKey(serviceId));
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

std::optional<std::string> VpnPortLadder::_endpointValueOf(std::string_view line) {
  const std::optional<std::size_t> eq = endpointEqualsOf(line);
  if (!eq) return std::nullopt;
  return std::string(text::trim(line.substr(*eq + 1)));
}

std::optional<std::size_t> VpnPortLadder::_portIndexOf(std::string_view value) {
  if (value.starts_with('[')) {
    const std::size_t close = value.find(']');
    if (close != std::string_view::npos && close > 1 && close + 2 < value.size() && value[close + 1] == ':') {
      return close + 2;
    }
    return std::nullopt;
  }
  const std::size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= value.size()) return std::nullopt;
  if (value.substr(0, colon).find(':') != std::string_view::npos) return std::nullopt;
  return colon + 1;
}

std::optional<int> VpnPortLadder::endpointPortOf(std::string_view config) {
  for (std::string_view line : text::split(config, '\n')) {
    const std::optional<std::string> value = _endpointValueOf(line);
    if (!value) continue;
    const std::optional<std::size_t> at = _portIndexOf(*value);
    if (!at) continue;
    const std::optional<std::uint64_t> port = text::wholeNumber(std::string_view(*value).substr(*at));
    if (!port) continue;
    return static_cast<int>(std::min<std::uint64_t>(*port, INT_MAX));
  }
  return std::nullopt;
}

std::string VpnPortLadder::withEndpointPort(std::string_view config, int port) {
  std::string out;
  bool first = true;
  for (std::string_view line : text::split(config, '\n')) {
    if (!first) out += '\n';
    first = false;
    const std::optional<std::size_t> eq = endpointEqualsOf(line);
    const std::string_view rest = eq ? line.substr(*eq + 1) : std::string_view();
    const std::string_view value = text::trim(rest);
    const std::optional<std::size_t> at = eq ? _portIndexOf(value) : std::nullopt;
    if (!at) {
      out += line;
      continue;
    }
    const std::size_t before = rest.size() - text::trimStart(rest).size();
    const std::size_t after = rest.size() - text::trimEnd(rest).size();
    out += line.substr(0, *eq + 1);
    out += rest.substr(0, before);
    out += value.substr(0, *at);
    out += std::to_string(port);
    out += rest.substr(rest.size() - after);
  }
  return out;
}

std::vector<int> VpnPortLadder::order(std::optional<int> configPort, std::optional<int> rememberedPort) {
  std::vector<int> ladder;
  const auto add = [&ladder](int port) {
    if (std::find(ladder.begin(), ladder.end(), port) == ladder.end()) ladder.push_back(port);
  };
  if (validPort(rememberedPort)) add(*rememberedPort);
  if (validPort(configPort)) add(*configPort);
  for (int port : candidatePorts()) add(port);
  ladder.resize(std::min<std::size_t>(ladder.size(), kMaxRungs));
  return ladder;
}

Future<std::optional<int>> VpnPortLadder::rememberedPort(std::string serviceId) {
  if (serviceId.empty()) return toolkit::async::makeReadyFuture(std::optional<int>());
  return rememberedTask(std::move(serviceId)).future();
}

void VpnPortLadder::remember(std::string serviceId, int port) {
  if (serviceId.empty()) return;
  rememberTask(std::move(serviceId), port).future().ignore();
}

std::string VpnPortLadder::_prefKey(const std::string& serviceId) { return "vpn.port.korvel." + serviceId; }

}  // namespace korvel::app
