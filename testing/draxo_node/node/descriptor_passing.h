#pragma once

// Handing open descriptors to another process over a unix stream socket: one message is
// one byte with copies of the descriptors beside it. The receiver's descriptors name the
// same open files (pipes, sockets) as the sender's, which the sender may close meanwhile.

#include "lib/runtime/result.h"

#include <cstddef>
#include <span>
#include <vector>

namespace korvel::testing::draxo_node {

// The most descriptors one message carries.
inline constexpr std::size_t kMaxPassedDescriptors = 8;

// Sends the byte `tag` with copies of `fds` (1 to kMaxPassedDescriptors) over the unix
// stream socket `socketFd`, waiting while the socket is full when it blocks.
runtime::Error sendDescriptors(int socketFd, std::byte tag, std::span<const int> fds);

struct PassedDescriptors {
  std::byte tag{};
  std::vector<int> fds;  // the caller's from here on, close-on-exec
};

// Receives one message sendDescriptors sent on the unix stream socket `socketFd`, with at
// most `maxFds` descriptors; a message with more (or cut short) is refused and whatever
// came with it closed. End of stream when the peer closed first. On a non-blocking socket
// with nothing to read yet the error's osCode() is EAGAIN (std::errc::resource_unavailable_try_again).
runtime::Result<PassedDescriptors> receiveDescriptors(int socketFd, std::size_t maxFds);

}  // namespace korvel::testing::draxo_node
