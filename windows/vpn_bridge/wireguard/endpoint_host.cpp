#include "windows/vpn_bridge/wireguard/endpoint_host.h"

#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"

namespace korvel::runner::wireguard {

std::string EndpointHostFromConfig(std::string_view config) {
  const std::optional<wgconf::ConfigText> read = wgconf::readConfigText(config);
  if (!read) return {};
  const wgconf::Entry* endpoint = read->first("endpoint", wgconf::Section::peer);
  if (endpoint == nullptr) return {};
  const std::optional<wgconf::EndpointParts> parts = wgconf::splitEndpoint(endpoint->value);
  return parts ? std::string(parts->host) : std::string();
}

}  // namespace korvel::runner::wireguard
