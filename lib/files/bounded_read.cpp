/*
 * Reads a whole file into memory but gives up as soon as its content passes the caller's limit.
 * The file is opened once and both the type check and the reads use that descriptor, so they
 * concern the same file even if the path is replaced meanwhile.
 */
#include "lib/files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvel::files {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

BoundedRead readFileBounded(const std::filesystem::path& path, std::size_t maxBytes) {
  BoundedRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    result.error = lastError();
    result.status = errno == ENOENT ? BoundedReadStatus::missing : BoundedReadStatus::failed;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = S_ISREG(info.st_mode) ? lastError() : std::make_error_code(std::errc::invalid_argument);
    ::close(fd);
    // The status is still the initial failed.
    return result;
  }
  // Read one byte past the bound: a file that grew since fstat is still caught.
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = lastError();
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    // Tested before appending, so bytes never exceeds maxBytes. With a bound of 20000, a first
    // chunk of 16384 is kept and a second of 4000 is refused; a file of exactly 20000 passes.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      result.status = BoundedReadStatus::tooLarge;
      return result;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = BoundedReadStatus::ok;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace korvel::files
