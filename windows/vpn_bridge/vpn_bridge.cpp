#include "windows/vpn_bridge/vpn_bridge.h"

#include <mutex>
#include <stdexcept>
#include <thread>

#include "lib/time/system_clock.h"
#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace {

template <class Port>
Port& required(Port* port, const char* name) {
  if (port == nullptr) throw std::invalid_argument(std::string("the VPN bridge needs its ") + name + " port");
  return *port;
}

}  // namespace

VpnBridge::VpnBridge(const BridgeContext& context)
    : files(required(context.files, "file")),
      identity(required(context.identity, "identity")),
      elevation(required(context.elevation, "elevation")),
      ip(required(context.ip, "IP helper")),
      dns(required(context.dns, "DNS")),
      registry(required(context.registry, "registry")),
      names(required(context.names, "host name")),
      services(required(context.services, "service manager")),
      securedFiles(required(context.securedFiles, "secured file")),
      commonAppData(context.commonAppData),
      updatesFolder(context.updatesFolder),
      log(context.log != nullptr ? *context.log : BridgeLog::processLog()),
      wfp(context.wfp),
      timers(context.timers),
      debugOutput(context.debugOutput),
      modules(context.modules),
      ticks(context.ticks),
      systemFolder(context.systemFolder),
      loopback(context.loopback),
      clock(context.ticks != nullptr ? *context.ticks : time::SystemClock::instance()),
      sleep(context.workerSleep ? context.workerSleep
                                : [](time::Duration d) { std::this_thread::sleep_for(d); }),
      policy(ip, registry, dns),
      children(ChildProcessPorts{.processes = required(context.processes, "process"),
                                 .files = files,
                                 .clock = clock,
                                 .sleep = sleep,
                                 .log = log.sink()}),
      workers(context.workerThreads, log) {}

std::optional<std::string> VpnFolderPath(const VpnBridge& bridge) {
  const auto program = bridge.identity.executablePath();
  if (!program || program->empty()) return std::nullopt;
  const std::string folder = platform::win::parentFolder(*program);
  if (folder.empty()) return std::nullopt;
  return platform::win::joinPath(folder, "vpn");
}

void OpenBridgeLog(VpnBridge& bridge) {
  if (bridge.log.isOpen()) return;
  if (const auto folder = VpnFolderPath(bridge)) bridge.log.open(bridge.files, *folder);
}

routes::DraxoTunnelFacts DraxoTunnelFactsOf(VpnBridge& bridge) {
  routes::DraxoTunnelFacts facts{.tunnelAdapterLuid = bridge.draxoTunnel.tunnelAdapterLuid.load(),
                                 .activeProtocol = bridge.activeProtocol};
  std::lock_guard guard(bridge.draxoOperations.lock);
  facts.ownedOperationCurrent = bridge.draxoOperations.current != nullptr;
  return facts;
}

}  // namespace korvel::runner
