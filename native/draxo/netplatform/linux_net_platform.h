#pragma once

// LinuxNetPlatform: NetPlatform over the Linux kernel of the network namespace it was
// opened in. Routes and links through rtnetlink, DNS from the resolver configuration file
// (system-wide, so every link carries it), bindings with SO_BINDTODEVICE (one option for
// IPv4 and IPv6 sockets), socket owners through sock_diag and
// /proc, processes through /proc. Linux has no registry: registry reads find nothing.
//
// An interface's LUID is built as the adapter library's TUN adapters build theirs (the
// interface type in the top 16 bits, the index below), so the tunnel's own adapter is
// recognised by its LUID.
//
//   auto opened = LinuxNetPlatform::open({.resolverConfigPath = "/etc/resolv.conf"});

#include <memory>
#include <string>

#include "lib/rtnl/connection.h"
#include "lib/sockdiag/connection.h"
#include "native/draxo/netplatform/net_platform.h"

namespace korvel::core::netplatform {

struct LinuxSettings {
  std::string resolverConfigPath = "/etc/resolv.conf";
  std::string procRoot = "/proc";
};

// The LUID of an interface of this type and index.
std::uint64_t luidOf(std::uint32_t ifType, std::uint32_t index);
// The interface type of a link (rtnl::interfaceTypeOf, the map the host port uses too) as
// the IANA number the platform's facts carry.
std::uint32_t ifTypeOf(const rtnl::Link& link);

class LinuxNetPlatform final : public NetPlatform {
 public:
  // Opens its netlink sockets in the calling thread's network namespace.
  static runtime::Result<std::unique_ptr<LinuxNetPlatform>> open(LinuxSettings settings = {});

  runtime::Result<std::vector<RouteRow>> ipv4Routes() override;
  runtime::Result<InterfaceFacts> interfaceFacts(std::uint32_t index) override;
  runtime::Result<std::vector<AdapterRecord>> adapters() override;
  std::optional<std::string> registryString(std::string_view path, std::string_view name) override;
  runtime::Error bindToInterface(int fd, std::uint32_t index) override;
  runtime::Error markProgramSocket(int fd) override;
  runtime::Result<std::uint32_t> bestInterface(const netstack::IpAddress& destination) override;
  runtime::Result<std::vector<appowner::Socket>> Sockets() override;
  std::string ImagePath(std::uint32_t pid) override;
  std::optional<std::uint64_t> Started(std::uint32_t pid) override;

  LinuxNetPlatform(LinuxSettings settings, std::unique_ptr<rtnl::Connection> rtnl,
                   std::unique_ptr<sockdiag::Connection> diag)
      : _settings(std::move(settings)), _rtnl(std::move(rtnl)), _diag(std::move(diag)) {}

 private:
  LinuxSettings _settings;
  std::unique_ptr<rtnl::Connection> _rtnl;
  std::unique_ptr<sockdiag::Connection> _diag;
};

}  // namespace korvel::core::netplatform
