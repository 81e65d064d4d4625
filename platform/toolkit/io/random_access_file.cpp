#include "platform/toolkit/io/random_access_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::toolkit::io {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

RandomAccessFile::~RandomAccessFile() { (void)close(); }

RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

std::error_code RandomAccessFile::length(std::uint64_t& bytes) const {
  bytes = 0;
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  struct stat st {};
  if (::fstat(_fd, &st) != 0) return lastError();
  bytes = static_cast<std::uint64_t>(st.st_size);
  return {};
}

std::error_code RandomAccessFile::readAt(std::uint64_t offset, std::span<char> buffer, std::size_t& read) const {
  read = 0;
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  for (;;) {
    const ssize_t n = ::pread(_fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      read = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return lastError();
  }
}

std::error_code RandomAccessFile::writeAt(std::uint64_t offset, std::string_view bytes) {
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::error_code RandomAccessFile::truncate(std::uint64_t length) {
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  for (;;) {
    if (::ftruncate(_fd, static_cast<off_t>(length)) == 0) return {};
    if (errno != EINTR) return lastError();
  }
}

std::error_code RandomAccessFile::flushToDisk() {
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  return ::fsync(_fd) == 0 ? std::error_code() : lastError();
}

std::error_code RandomAccessFile::close() {
  if (_fd < 0) return {};
  const int fd = std::exchange(_fd, -1);
  return ::close(fd) == 0 ? std::error_code() : lastError();
}

std::error_code openReadWrite(const std::filesystem::path& path, files::FileMode mode, RandomAccessFile& file) {
  (void)file.close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode & files::FileMode::mask));
  if (fd < 0) return lastError();
  file._fd = fd;
  return {};
}

std::error_code openReadOnly(const std::filesystem::path& path, RandomAccessFile& file) {
  (void)file.close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lastError();
  file._fd = fd;
  return {};
}

}  // namespace korvel::toolkit::io
