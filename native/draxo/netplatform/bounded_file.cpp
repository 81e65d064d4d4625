/*
 * Reads a file in pieces of up to 4096 bytes until end of file, giving up once the total would
 * pass the caller's bound, so memory use stays limited whatever the file holds.
 */
#include "native/draxo/netplatform/bounded_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel::core::netplatform {

runtime::Result<std::string> readBoundedFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return runtime::Error::fromOs(std::error_code(errno, std::generic_category())).wrap(path);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the code is saved before it.
      const int code = errno;
      ::close(fd);
      return runtime::Error::fromOs(std::error_code(code, std::generic_category())).wrap(path);
    }
    if (got == 0) break;
    // Checked before appending: with maxBytes 8192, exactly 8192 bytes pass and one more fails.
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
      ::close(fd);
      return runtime::Error::make(runtime::ErrorKind::other, path + ": larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

}  // namespace korvel::core::netplatform
