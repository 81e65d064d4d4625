#include "lib/rtnl/link_removals.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::rtnl {

namespace {

// Room for a burst of notices; more than that overruns and is reported as lost.
constexpr int kReceiveBuffer = 256 * 1024;
constexpr std::size_t kDatagramBytes = 32 * 1024;

Status failedWith(const char* what) { return {Failure::other, std::string(what) + ": " + std::strerror(errno)}; }

}  // namespace

Answer<std::unique_ptr<LinkRemovals>> LinkRemovals::open(Gone gone) {
  const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socket < 0) return {failedWith("netlink socket"), nullptr};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const auto status = failedWith("joining the link notices");
    ::close(socket);
    return {status, nullptr};
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const auto status = failedWith("eventfd");
    ::close(socket);
    return {status, nullptr};
  }
  return {{}, std::unique_ptr<LinkRemovals>(new LinkRemovals(socket, wake, std::move(gone)))};
}

LinkRemovals::LinkRemovals(int socket, int wake, Gone gone)
    : _socket(socket), _wake(wake), _gone(std::move(gone)), _thread([this] { run(); }) {}

LinkRemovals::~LinkRemovals() {
  const std::uint64_t one = 1;
  while (::write(_wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
  _thread.join();
  ::close(_wake);
  ::close(_socket);
}

void LinkRemovals::run() {
  std::vector<char> buffer(kDatagramBytes);
  for (;;) {
    pollfd fds[2] = {{_socket, POLLIN, 0}, {_wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    sockaddr_nl from{};
    iovec io{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(_socket, &header, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == ENOBUFS) {
        _gone(std::nullopt);
        continue;
      }
      return;
    }
    // Only the kernel speaks for the namespace's links.
    if (from.nl_pid != 0 || (header.msg_flags & MSG_TRUNC) != 0) {
      if ((header.msg_flags & MSG_TRUNC) != 0) _gone(std::nullopt);
      continue;
    }
    auto remaining = static_cast<unsigned>(n);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, remaining);
         message = NLMSG_NEXT(message, remaining)) {
      if (message->nlmsg_type != RTM_DELLINK || message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) continue;
      const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
      if (info->ifi_index > 0) _gone(info->ifi_index);
    }
  }
}

}  // namespace korvel::rtnl
