#include "windows/vpn_bridge/wireguard/endpoint_host.h"

namespace korvel::runner::wireguard {

namespace {

constexpr std::string_view kKey = "Endpoint";

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where the first "Endpoint" that starts the text or follows a line break begins.
std::string_view::size_type findKeyAtLineStart(std::string_view config) {
  for (auto at = config.find(kKey); at != std::string_view::npos; at = config.find(kKey, at + 1)) {
    if (at == 0 || isLineBreak(config[at - 1])) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string EndpointHostFromConfig(std::string_view config) {
  const auto key = findKeyAtLineStart(config);
  if (key == std::string_view::npos) return {};
  auto at = config.find('=', key + kKey.size());
  if (at == std::string_view::npos) return {};
  ++at;
  while (at < config.size() && config[at] == ' ') ++at;
  auto end = at;
  while (end < config.size() && !isLineBreak(config[end])) ++end;
  const std::string_view value = config.substr(at, end - at);

  if (!value.empty() && value.front() == '[') {
    if (const auto close = value.find(']'); close != std::string_view::npos) {
      return std::string(value.substr(1, close - 1));
    }
  }
  if (const auto colon = value.rfind(':'); colon != std::string_view::npos) {
    return std::string(value.substr(0, colon));
  }
  return std::string(value);
}

}  // namespace korvel::runner::wireguard
