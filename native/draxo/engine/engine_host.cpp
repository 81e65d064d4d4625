#include "native/draxo/engine/engine_host.h"

#include <mutex>

#include "lib/log/log.h"
#include "native/draxo/appowner/owner.h"
#include "native/draxo/engine/policy_folder.h"
#include "native/draxo/netplatform/linux_net_platform.h"
#include "platform/wintun/tun_adapter_library.h"

namespace korvel::core::engine {
namespace {

runtime::Result<std::shared_ptr<netplatform::NetPlatform>> openLinuxPlatform() {
  auto opened = netplatform::LinuxNetPlatform::open();
  if (!opened) return opened.error();
  return std::shared_ptr<netplatform::NetPlatform>(std::move(*opened));
}

// Owner lookups read the platform of the first successful open, made when first asked.
tunnel::OwnerResolver ownerLookup(time::Clock& clock) {
  struct Lookup {
    std::once_flag once;
    std::shared_ptr<appowner::Owner> owner;
  };
  auto lookup = std::make_shared<Lookup>();
  return [lookup, &clock](int protocol, const netstack::IpAddress& source, std::uint16_t sourcePort,
                          const netstack::IpAddress& destination, std::uint16_t destinationPort) {
    std::call_once(lookup->once, [&] {
      auto platform = openLinuxPlatform();
      if (platform) lookup->owner = std::make_shared<appowner::Owner>(*platform, clock);
    });
    if (!lookup->owner) return std::string();
    return lookup->owner->OwnerPackages(protocol, source.toString(), sourcePort, destination.toString(),
                                        destinationPort);
  };
}

}  // namespace

EngineHost& productionHost(time::Clock& clock) {
  static EngineHost* host = [&clock] {
    auto* made = new EngineHost();
    made->rt =
        new runtime::Runtime(clock, runtime::Runtime::Options{.threads = kRuntimeThreads, .queueHandOvers = true});
    made->clock = &clock;
    made->adapters = new platform::wintun::TunAdapterLibrary();
    made->platform = openLinuxPlatform;
    made->owners = ownerLookup(clock);
    PolicyFolder folder = policyFolderFor(kHostFolderConvention, environmentVariable);
    if (folder.path.empty()) log::info("Draxo", folder.missing + ": no per-network mode policy folder");
    made->policyFolder = std::move(folder.path);
    return made;
  }();
  return *host;
}

}  // namespace korvel::core::engine
