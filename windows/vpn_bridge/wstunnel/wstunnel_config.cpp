#include "windows/vpn_bridge/wstunnel/wstunnel_config.h"

#include "lib/json/members.h"
#include "lib/json/reader.h"

namespace korvel::runner::wstunnel {

std::optional<WstunnelConfig> ReadWstunnelConfig(std::string_view text) {
  const auto document = json::readBounded(text, kMaxConfigBytes);
  if (!document || !document->is_object()) return std::nullopt;
  const auto url = json::textMember(*document, "wsUrl");
  const auto target = json::textMember(*document, "remoteUdpTarget");
  const auto port = json::integerMember(*document, "localPort");
  if (!url || url->empty() || !target || target->empty() || !port || *port < 1 || *port > 65535) {
    return std::nullopt;
  }
  return WstunnelConfig{*url, *target, static_cast<std::uint16_t>(*port)};
}

std::vector<std::string> WstunnelClientArguments(const WstunnelConfig& config) {
  return {"client", "-L",
          "udp://127.0.0.1:" + std::to_string(config.localPort) + ":" + config.remoteUdpTarget + "?timeout_sec=0",
          config.wsUrl};
}

}  // namespace korvel::runner::wstunnel
