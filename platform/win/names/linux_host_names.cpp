#include <array>
#include <cstddef>
#include <string>

#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/win/names/host_names_port.h"

namespace korvel::platform::win {

namespace {

class LinuxHostNamesPort final : public HostNamesPort {
 public:
  std::vector<netstack::IpAddress> ipv4StreamAddresses(std::string_view host) override {
    std::vector<netstack::IpAddress> found;
    try {
      for (const auto& address : toolkit::io::net::HostResolver::lookUpBlocking(std::string(host), true)) {
        std::array<std::byte, 4> bytes{};
        for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::byte>(address.bytes()[i]);
        found.push_back(netstack::IpAddress::fromV4Bytes(bytes));
      }
    } catch (const toolkit::io::net::SocketException&) {
      // The name does not resolve: no addresses.
    }
    return found;
  }
};

}  // namespace

std::unique_ptr<HostNamesPort> makeLinuxHostNamesPort() { return std::make_unique<LinuxHostNamesPort>(); }

}  // namespace korvel::platform::win
