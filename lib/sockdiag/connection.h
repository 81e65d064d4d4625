#pragma once

// Connection: one sock_diag netlink socket of the network namespace the calling thread is
// in when it is opened; dumps list that namespace's sockets of one family and protocol.
// A dump is bounded (row count, reply size, a receive time-out per reply). Safe from any
// thread: dumps on one connection run one at a time.
//
//   auto opened = sockdiag::Connection::open();
//   if (!opened) return;                                  // opened.error() says why
//   auto rows = (*opened)->dump(AF_INET, IPPROTO_TCP);   // every state
//   // rows->front().inode: find the owning process through /proc/<pid>/fd

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"

namespace korvel::sockdiag {

struct Row {
  int family = 0;    // AF_INET or AF_INET6
  int protocol = 0;  // IPPROTO_TCP or IPPROTO_UDP
  std::uint8_t state = 0;  // TCP_* (UDP: TCP_CLOSE unconnected, TCP_ESTABLISHED connected)
  netstack::IpAddress local;
  std::uint16_t localPort = 0;
  netstack::IpAddress remote;
  std::uint16_t remotePort = 0;
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;  // 0 for sockets no longer reachable from a file (time-wait)
};

struct Limits {
  std::size_t maxRows = 1u << 18;
  std::size_t maxReplyBytes = 64u << 20;  // the whole dump
  time::Duration replyTimeout = std::chrono::seconds(2);  // between two replies of the kernel
};

class Connection {
 public:
  static runtime::Result<std::unique_ptr<Connection>> open(Limits limits = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Every socket of the family and protocol, in the kernel's order.
  runtime::Result<std::vector<Row>> dump(int family, int protocol);

 private:
  Connection(int fd, Limits limits) : _fd(fd), _limits(limits) {}

  std::mutex _mutex;
  int _fd;
  Limits _limits;
  std::uint32_t _sequence = 0;
};

}  // namespace korvel::sockdiag
