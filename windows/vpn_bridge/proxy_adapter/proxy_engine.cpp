#include "windows/vpn_bridge/proxy_adapter/proxy_engine.h"

namespace korvel::runner::proxy_adapter {

std::string OtherEngineRecorded(ProxyEngineContext& c, const OwnProtocol& ours) {
  if (!c.activeProtocol.empty() && !ours(c.activeProtocol)) return c.activeProtocol;
  if (c.activeProtocol.empty() && c.draxoFacts().live()) return routes::kDraxoEngineProtocol;
  return {};
}

std::optional<ChannelFailure> BeginProxyConnect(ProxyEngineContext& c, const OwnProtocol& ours,
                                                std::string_view engineName,
                                                const std::function<void()>& undoOwnEngine) {
  // Refused before anything changes: the other tunnel's DNS filters and routes are its own.
  if (const std::string other = OtherEngineRecorded(c, ours); !other.empty()) {
    return ChannelFailure{ChannelErrorCode::connectFailed, "Another tunnel (" + other +
                                                               ") is running; disconnect it before starting " +
                                                               std::string(engineName)};
  }
  if (c.wfp != nullptr && c.dnsPolicy.dnsFilterSession) dns_policy::CloseDnsFilterSession(*c.wfp, c.dnsPolicy);
  routes::RecoverDefaultGatewayRoute(c.adapter.ip, c.adapter.registry, c.adapter.policy.interfaceDns, c.draxoFacts(),
                                     c.adapter.log);
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  if (c.adapter.engineState != 0) {
    TearDownProxyTunnel(c);
    if (undoOwnEngine) undoOwnEngine();
    c.adapter.engineState = 0;
  }
  return std::nullopt;
}

void TearDownProxyTunnel(ProxyEngineContext& c) {
  auto& a = c.adapter;
  const platform::win::InterfaceLuid adapter = RemoveAdapterDefaultRoute(a);
  RemoveOtherVpnRangeRoutes(a);
  a.policy.blackhole.RemoveIpv6Blackhole(a.ip);
  RemoveServerHostRoutes(a);
  a.dnsHardening.RestoreDNSSync(a.policy, a.log);
  StopProxyProcesses(a);
  if (adapter != 0) a.policy.interfaceDns.ClearInterfaceNameServers(adapter);
}

std::string ProxyEngineStateText(int engineState) {
  switch (engineState) {
    case 1:
      return "connecting";
    case 2:
      return "connected";
    case 3:
      return "disconnecting";
    default:
      return "disconnected";
  }
}

}  // namespace korvel::runner::proxy_adapter
