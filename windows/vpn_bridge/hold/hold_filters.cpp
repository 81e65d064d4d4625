#include "windows/vpn_bridge/hold/hold_filters.h"

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace pw = platform::win;
using toolkit::io::net::IpAddress;

namespace {

constexpr const char* kLoopbackName = "KorvelVPN reconnect hold: loopback";
constexpr const char* kOwnName = "KorvelVPN reconnect hold: KorvelVPN";
constexpr const char* kEngineName = "KorvelVPN reconnect hold: VPN engine";
constexpr const char* kLocalNetworkName = "KorvelVPN reconnect hold: local network";
constexpr const char* kNodeName = "KorvelVPN reconnect hold: VPN node";
constexpr const char* kResolverName = "KorvelVPN reconnect hold: system resolver";
constexpr const char* kDhcpName = "KorvelVPN reconnect hold: DHCP";
constexpr const char* kBlockName = "KorvelVPN reconnect hold: nothing around the VPN";

constexpr std::uint8_t kUdp = 17;
constexpr std::uint8_t kTcp = 6;

bool isOutboundConnect(pw::WfpLayer layer) {
  return layer == pw::WfpLayer::aleAuthConnectV4 || layer == pw::WfpLayer::aleAuthConnectV6;
}

pw::WfpCondition appIdIs(pw::WfpAppId id) {
  return {pw::WfpField::aleAppId, pw::WfpMatch::equal, std::move(id)};
}

// A missing program, or one without an id, is skipped when optional.
std::uint32_t addAppIdPermit(pw::WfpPort& wfp, pw::WfpEngine engine, const std::string& path, pw::WfpLayer layer,
                             const std::string& displayName, bool optional) {
  pw::WfpAppId id;
  if (const auto status = wfp.appIdFromFileName(path, id); status != 0) {
    if (optional || status == pw::code(pw::Win32Error::fileNotFound)) return 0;
    return status;
  }
  return AddHoldFilter(wfp, engine, layer, true, {appIdIs(std::move(id))}, displayName);
}

std::uint32_t addLocalNetworkPermit(pw::WfpPort& wfp, pw::WfpEngine engine, pw::WfpLayer layer) {
  std::vector<pw::WfpCondition> ranges;
  const auto remoteIs = [&](pw::WfpValue value) {
    ranges.push_back({pw::WfpField::ipRemoteAddress, pw::WfpMatch::equal, std::move(value)});
  };
  if (!pw::isIpv6Layer(layer)) {
    remoteIs(pw::WfpV4AddrMask{0x0A000000, 0xFF000000});  // 10.0.0.0/8
    remoteIs(pw::WfpV4AddrMask{0xAC100000, 0xFFF00000});  // 172.16.0.0/12
    remoteIs(pw::WfpV4AddrMask{0xC0A80000, 0xFFFF0000});  // 192.168.0.0/16
    remoteIs(pw::WfpV4AddrMask{0xA9FE0000, 0xFFFF0000});  // 169.254.0.0/16
    remoteIs(pw::WfpV4AddrMask{0xE0000000, 0xF0000000});  // 224.0.0.0/4
    remoteIs(pw::WfpV4AddrMask{0xFFFFFFFF, 0xFFFFFFFF});  // limited broadcast
  } else {
    remoteIs(pw::WfpV6AddrMask{{0xFE, 0x80}, 10});
    remoteIs(pw::WfpV6AddrMask{{0xFC}, 7});
    remoteIs(pw::WfpV6AddrMask{{0xFF}, 8});
  }
  return AddHoldFilter(wfp, engine, layer, true, std::move(ranges), kLocalNetworkName);
}

// The resolver service (svchost.exe of the system folder) on port 53 over UDP or TCP; no
// filter when the folder or the program's id is not to be had.
std::uint32_t addSystemResolverPermit(pw::WfpPort& wfp, pw::WfpEngine engine, const std::string& systemFolder,
                                      pw::WfpLayer layer) {
  if (systemFolder.empty() || systemFolder.size() > kHoldSystemFolderLimit) return 0;
  pw::WfpAppId id;
  if (wfp.appIdFromFileName(pw::joinPath(systemFolder, "svchost.exe"), id) != 0) return 0;
  return AddHoldFilter(wfp, engine, layer, true,
                       {appIdIs(std::move(id)),
                        {pw::WfpField::ipRemotePort, pw::WfpMatch::equal, std::uint16_t{53}},
                        {pw::WfpField::ipProtocol, pw::WfpMatch::equal, kUdp},
                        {pw::WfpField::ipProtocol, pw::WfpMatch::equal, kTcp}},
                       kResolverName);
}

std::uint32_t v4HostOrder(const IpAddress& address) {
  const auto& b = address.bytes();
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

}  // namespace

std::uint32_t AddHoldFilter(pw::WfpPort& wfp, pw::WfpEngine engine, pw::WfpLayer layer, bool permit,
                            std::vector<pw::WfpCondition> conditions, const std::string& displayName) {
  return wfp.addFilter(engine, pw::WfpFilter{.displayName = displayName,
                                             .layer = layer,
                                             .action = permit ? pw::WfpAction::permit : pw::WfpAction::block,
                                             .weight = permit ? kHoldPermitWeight : kHoldBlockWeight,
                                             .conditions = std::move(conditions)});
}

std::uint32_t AddHoldFilters(pw::WfpPort& wfp, pw::WfpEngine engine, const HoldPlaces& places,
                             const std::vector<IpAddress>& nodes, bool allowDns, std::string& what) {
  if (places.ownPath.empty() || places.ownPath.size() >= kHoldOwnPathBuffer) {
    what = "own path";
    return pw::code(pw::Win32Error::pathNotFound);
  }
  const std::string vpnFolder = pw::joinPath(pw::parentFolder(places.ownPath), "vpn");
  pw::WfpAppId ownId;
  const std::uint32_t ownLookup = wfp.appIdFromFileName(places.ownPath, ownId);

  for (const auto layer : kHoldLayers) {
    const auto fail = [&what](const char* name, std::uint32_t status) {
      what = name;
      return status;
    };
    if (const auto s = AddHoldFilter(wfp, engine, layer, true,
                                     {{pw::WfpField::flags, pw::WfpMatch::flagsAllSet, pw::kWfpConditionFlagIsLoopback}},
                                     kLoopbackName))
      return fail("loopback", s);
    if (ownLookup != 0) return fail("own app id", ownLookup);
    if (const auto s = AddHoldFilter(wfp, engine, layer, true, {appIdIs(ownId)}, kOwnName)) return fail("own app id", s);
    for (const char* program : kHoldEnginePrograms) {
      if (const auto s = addAppIdPermit(wfp, engine, pw::joinPath(vpnFolder, program), layer, kEngineName, true))
        return fail("engine app id", s);
    }
    if (const auto s = addLocalNetworkPermit(wfp, engine, layer)) return fail("local network", s);
    for (const auto& node : nodes) {
      if (node.isV4() == pw::isIpv6Layer(layer)) continue;
      pw::WfpValue remote = node.isV4() ? pw::WfpValue{v4HostOrder(node)} : pw::WfpValue{node.bytes()};
      if (const auto s = AddHoldFilter(wfp, engine, layer, true,
                                       {{pw::WfpField::ipRemoteAddress, pw::WfpMatch::equal, std::move(remote)}},
                                       kNodeName))
        return fail("nodes", s);
    }
    if (isOutboundConnect(layer)) {
      if (allowDns) {
        if (const auto s = addSystemResolverPermit(wfp, engine, places.systemFolder, layer))
          return fail("system resolver", s);
      }
      const bool v6 = pw::isIpv6Layer(layer);
      if (const auto s = AddHoldFilter(
              wfp, engine, layer, true,
              {{pw::WfpField::ipProtocol, pw::WfpMatch::equal, kUdp},
               {pw::WfpField::ipLocalPort, pw::WfpMatch::equal, std::uint16_t{static_cast<std::uint16_t>(v6 ? 546 : 68)}},
               {pw::WfpField::ipRemotePort, pw::WfpMatch::equal, std::uint16_t{static_cast<std::uint16_t>(v6 ? 547 : 67)}}},
              kDhcpName))
        return fail("dhcp", s);
    }
    if (const auto s = AddHoldFilter(wfp, engine, layer, false, {}, kBlockName)) return fail("block", s);
  }
  return 0;
}

}  // namespace korvel::runner
