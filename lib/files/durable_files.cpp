/*
 * Thin wrappers over POSIX calls that push file data and folder entries to the disk and report
 * failures as error codes.
 */
#include "lib/files/durable_files.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace korvel::files {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code flushToDisk(std::FILE* file) {
  if (file == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  // Must precede fsync, which knows nothing of bytes still in the stream's own buffer.
  if (std::fflush(file) != 0) return lastError();
  if (::fsync(::fileno(file)) != 0) return lastError();
  return {};
}

std::error_code syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code result;
  // The error is captured before close, which could overwrite errno.
  if (::fsync(fd) != 0) result = lastError();
  ::close(fd);
  return result;
}

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace korvel::files
