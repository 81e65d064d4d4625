#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/win/net/loopback_probe_port.h"

namespace korvel::platform::win {

namespace {

class LinuxLoopbackProbePort final : public LoopbackProbePort {
 public:
  bool accepts(std::uint16_t port) override {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }
};

}  // namespace

std::unique_ptr<LoopbackProbePort> makeLinuxLoopbackProbePort() { return std::make_unique<LinuxLoopbackProbePort>(); }

}  // namespace korvel::platform::win
