#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <string>

#include "platform/win/names/host_names_port.h"

namespace korvel::platform::win {

namespace {

class LinuxHostNamesPort final : public HostNamesPort {
 public:
  std::vector<netstack::IpAddress> ipv4StreamAddresses(std::string_view host) override {
    std::vector<netstack::IpAddress> found;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string name(host);
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
      if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      std::array<std::byte, 4> bytes{};
      const auto* raw = reinterpret_cast<const std::byte*>(&in->sin_addr.s_addr);
      for (std::size_t i = 0; i < 4; ++i) bytes[i] = raw[i];
      found.push_back(netstack::IpAddress::fromV4Bytes(bytes));
    }
    freeaddrinfo(list);
    return found;
  }
};

}  // namespace

std::unique_ptr<HostNamesPort> makeLinuxHostNamesPort() { return std::make_unique<LinuxHostNamesPort>(); }

}  // namespace korvel::platform::win
