#include "testing/draxo_node/node/descriptor_passing.h"

#include "lib/runtime/conn_errors.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvel::testing::draxo_node {

namespace {

runtime::Error osError(int code) { return runtime::Error::fromOs(std::error_code(code, std::generic_category())); }

// Room for the control message of kMaxPassedDescriptors descriptors, aligned for cmsghdr.
union ControlBuffer {
  cmsghdr header;
  char bytes[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)];
};

}  // namespace

runtime::Error sendDescriptors(int socketFd, std::byte tag, std::span<const int> fds) {
  if (fds.empty() || fds.size() > kMaxPassedDescriptors) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "descriptors to pass: from 1 to " +
                                                       std::to_string(kMaxPassedDescriptors));
  }
  ControlBuffer control{};
  iovec part{&tag, 1};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.bytes;
  message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
  std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
  for (;;) {
    const ssize_t n = ::sendmsg(socketFd, &message, MSG_NOSIGNAL);
    if (n == 1) return {};
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? osError(errno) : runtime::Error::make(runtime::ErrorKind::shortWrite);
  }
}

runtime::Result<PassedDescriptors> receiveDescriptors(int socketFd, std::size_t maxFds) {
  ControlBuffer control{};
  std::byte tag{};
  iovec part{&tag, 1};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.bytes;
  message.msg_controllen = sizeof control.bytes;
  ssize_t n = -1;
  do {
    n = ::recvmsg(socketFd, &message, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return osError(errno);
  PassedDescriptors got{.tag = tag, .fds = {}};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      got.fds.push_back(fd);
    }
  }
  const bool cut = (message.msg_flags & MSG_CTRUNC) != 0;
  if (n == 0 || cut || got.fds.empty() || got.fds.size() > maxFds) {
    for (const int fd : got.fds) ::close(fd);
    if (n == 0 && got.fds.empty()) return runtime::endOfStreamError();
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                       "passed descriptors: expected 1 to " + std::to_string(maxFds) + ", got " +
                           (cut ? std::string("more than fit") : std::to_string(got.fds.size())));
  }
  return got;
}

}  // namespace korvel::testing::draxo_node
