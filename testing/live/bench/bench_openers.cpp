#include "testing/live/bench/bench_openers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

namespace {

Error failure(const std::string& what) { return Error::make(ErrorKind::other, what); }

runtime::Result<int> connectTo(const std::string& address, std::uint16_t port, const std::string& device) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return failure("not an IPv4 address: " + address);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failure(std::string("socket: ") + std::strerror(errno));
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!device.empty() &&
      ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(), static_cast<socklen_t>(device.size())) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return failure("bind to " + device + ": " + why);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return failure("connect " + address + ":" + std::to_string(port) + ": " + why);
  }
  return fd;
}

bool exchange(int fd, const unsigned char* out, std::size_t outSize, unsigned char* in, std::size_t inSize) {
  if (::send(fd, out, outSize, MSG_NOSIGNAL) != static_cast<ssize_t>(outSize)) return false;
  while (inSize > 0) {
    const ssize_t n = ::recv(fd, in, inSize, 0);
    if (n <= 0) return false;
    in += n;
    inSize -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

BenchOpener tcpOpener(std::string address, BenchPorts ports, std::string device) {
  return [address = std::move(address), ports = std::move(ports), device = std::move(device)](BenchService service) {
    return connectTo(address, ports(service), device);
  };
}

BenchOpener socksOpener(std::uint16_t proxyPort, std::string address, BenchPorts ports) {
  return [proxyPort, address = std::move(address), ports = std::move(ports)](BenchService service) -> runtime::Result<int> {
    in_addr target{};
    if (::inet_pton(AF_INET, address.c_str(), &target) != 1) return failure("not an IPv4 address: " + address);
    auto fd = connectTo("127.0.0.1", proxyPort, {});
    if (!fd) return fd.error();
    // The greeting offering no authentication, then CONNECT to an IPv4 address and port.
    const unsigned char hello[] = {5, 1, 0};
    unsigned char chosen[2] = {};
    const std::uint16_t port = ports(service);
    unsigned char connect[10] = {5, 1, 0, 1};
    std::memcpy(connect + 4, &target.s_addr, 4);
    connect[8] = static_cast<unsigned char>(port >> 8);
    connect[9] = static_cast<unsigned char>(port & 0xff);
    unsigned char reply[10] = {};
    if (!exchange(*fd, hello, sizeof hello, chosen, sizeof chosen) || chosen[0] != 5 || chosen[1] != 0 ||
        !exchange(*fd, connect, sizeof connect, reply, sizeof reply) || reply[0] != 5 || reply[1] != 0 ||
        reply[3] != 1) {
      ::close(*fd);
      return failure("the SOCKS proxy refused " + address + ":" + std::to_string(port));
    }
    return *fd;
  };
}

}  // namespace korvel::testing::live
