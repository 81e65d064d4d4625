#include "lib/sockdiag/connection.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <system_error>

namespace korvel::sockdiag {

namespace {

runtime::Error osError(int code, std::string_view what) {
  return runtime::Error::fromOs(std::error_code(code, std::generic_category())).wrap(what);
}

runtime::Error replyError(std::string message) {
  return runtime::Error::make(runtime::ErrorKind::other, "sock_diag: " + std::move(message));
}

// The address of a reply: the first 4 bytes for IPv4, all 16 for IPv6.
netstack::IpAddress addressOf(int family, const __be32 (&words)[4]) {
  std::array<std::byte, 16> bytes{};
  std::memcpy(bytes.data(), words, bytes.size());
  if (family == AF_INET) return netstack::IpAddress::fromV4Bytes(std::span<const std::byte, 4>(bytes.data(), 4));
  return netstack::IpAddress::fromV6Bytes(bytes);
}

}  // namespace

runtime::Result<std::unique_ptr<Connection>> Connection::open(Limits limits) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return osError(errno, "sock_diag socket");
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limits.replyTimeout).count();
  timeval timeout{.tv_sec = static_cast<time_t>(micros / 1'000'000),
                  .tv_usec = static_cast<suseconds_t>(micros % 1'000'000)};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
    const int code = errno;
    ::close(fd);
    return osError(code, "sock_diag SO_RCVTIMEO");
  }
  return std::unique_ptr<Connection>(new Connection(fd, limits));
}

Connection::~Connection() { ::close(_fd); }

runtime::Result<std::vector<Row>> Connection::dump(int family, int protocol) {
  std::lock_guard lock(_mutex);
  const std::uint32_t sequence = ++_sequence;

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = static_cast<std::uint8_t>(family);
  message.request.sdiag_protocol = static_cast<std::uint8_t>(protocol);
  message.request.idiag_states = ~0u;  // every state

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(_fd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    return osError(errno, "sock_diag send");
  }

  std::vector<Row> rows;
  std::vector<std::byte> buffer(64 * 1024);
  std::size_t total = 0;
  for (;;) {
    // MSG_TRUNC: the datagram's real length, so that a cut reply is noticed.
    const ssize_t got = ::recv(_fd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0) {
      if (errno == EINTR) continue;
      return osError(errno, "sock_diag receive");
    }
    if (static_cast<std::size_t>(got) > buffer.size()) return replyError("reply larger than the receive buffer");
    total += static_cast<std::size_t>(got);
    if (total > _limits.maxReplyBytes) return replyError("dump larger than " + std::to_string(_limits.maxReplyBytes) + " bytes");
    int remaining = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
      // A reply to an earlier, abandoned dump on this socket.
      if (header->nlmsg_seq != sequence) continue;
      if (header->nlmsg_type == NLMSG_DONE) return rows;
      if (header->nlmsg_type == NLMSG_ERROR) {
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return replyError("short error reply");
        const auto* error = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(header));
        return osError(-error->error, "sock_diag dump");
      }
      if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
      if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return replyError("short socket record");
      if (rows.size() >= _limits.maxRows) return replyError("more than " + std::to_string(_limits.maxRows) + " sockets");
      const auto* record = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      if (record->idiag_family != AF_INET && record->idiag_family != AF_INET6) continue;
      Row row;
      row.family = record->idiag_family;
      row.protocol = protocol;
      row.state = record->idiag_state;
      row.local = addressOf(row.family, record->id.idiag_src);
      row.localPort = ntohs(record->id.idiag_sport);
      row.remote = addressOf(row.family, record->id.idiag_dst);
      row.remotePort = ntohs(record->id.idiag_dport);
      row.uid = record->idiag_uid;
      row.inode = record->idiag_inode;
      rows.push_back(row);
    }
  }
}

}  // namespace korvel::sockdiag
