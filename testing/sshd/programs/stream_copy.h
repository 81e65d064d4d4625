#pragma once

// Shared by the test programs that sshd runs: copying and draining standard input with
// plain POSIX I/O, retrying interrupted and short calls.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace korvel::testing::sshd::programs {

// Writes all of `data`; false when the output went away.
inline bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies standard input to standard output until end of input; false on a failure.
inline bool copyInputToOutput() {
  static char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(1, buffer, static_cast<std::size_t>(n))) return false;
  }
}

// Reads standard input to its end and answers how many bytes came.
inline std::uint64_t drainInput() {
  static char buffer[64 * 1024];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return total;
    total += static_cast<std::uint64_t>(n);
  }
}

}  // namespace korvel::testing::sshd::programs
