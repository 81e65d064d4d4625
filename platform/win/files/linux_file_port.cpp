#include "platform/win/files/linux_file_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/files/durable_replace.h"

namespace korvel::platform::win {

namespace {

FileError fromErrno(int error) {
  switch (error) {
    case EEXIST:
      return FileError::exists;
    case ENOENT:
    case ENOTDIR:
      return FileError::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::accessDenied;
    default:
      return FileError::ioError;
  }
}

FileError fromErrorCode(const std::error_code& error) { return error ? fromErrno(error.value()) : FileError::none; }

// The toolkit's new file (durable_replace.h) behind the port's interface.
class LinuxWritableFile final : public WritableFile {
 public:
  explicit LinuxWritableFile(files::NewFile file) : _file(std::move(file)) {}

  WriteResult write(std::span<const std::uint8_t> bytes) override {
    if (!_file.isOpen()) return {FileError::notFound, 0};
    std::size_t written = 0;
    const std::error_code error =
        _file.writeSome(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), written);
    return {fromErrorCode(error), written};
  }

  FileError flush() override {
    if (!_file.isOpen()) return FileError::notFound;
    return fromErrorCode(_file.flushToDisk());
  }

  // A failed close still releases the descriptor; it is never retried.
  FileError close() override { return fromErrorCode(_file.close()); }

 private:
  files::NewFile _file;
};

// A file opened for appending: each write goes to the end, whoever else appends.
class LinuxAppendFile final : public WritableFile {
 public:
  explicit LinuxAppendFile(int fd) : _fd(fd) {}
  ~LinuxAppendFile() override { close(); }

  WriteResult write(std::span<const std::uint8_t> bytes) override {
    if (_fd < 0) return {FileError::notFound, 0};
    for (;;) {
      const ssize_t n = ::write(_fd, bytes.data(), bytes.size());
      if (n >= 0) return {FileError::none, static_cast<std::size_t>(n)};
      if (errno != EINTR) return {fromErrno(errno), 0};
    }
  }

  FileError flush() override {
    if (_fd < 0) return FileError::notFound;
    return ::fsync(_fd) == 0 ? FileError::none : fromErrno(errno);
  }

  FileError close() override {
    if (_fd < 0) return FileError::none;
    const int fd = std::exchange(_fd, -1);
    return ::close(fd) == 0 ? FileError::none : fromErrno(errno);
  }

 private:
  int _fd;
};

// A document the user saves through the program is a service's configuration: private keys,
// passwords, links with credentials. It is made for its owner alone, from its first byte.
constexpr files::FileMode kDocumentMode = files::kOwnerOnly;

}  // namespace

CreateResult LinuxFilePort::createNew(const std::string& path) {
  files::NewFile file;
  if (const std::error_code error = files::createNewFile(path, kDocumentMode, file)) {
    return {fromErrorCode(error), nullptr};
  }
  return {FileError::none, std::make_unique<LinuxWritableFile>(std::move(file))};
}

CreateResult LinuxFilePort::openForAppend(const std::string& path, FileShare) {
  // A link at the path is not followed: the file appended to is the one named.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return {fromErrno(errno), nullptr};
  return {FileError::none, std::make_unique<LinuxAppendFile>(fd)};
}

FileError LinuxFilePort::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? FileError::none : fromErrno(errno);
}

ReadResult LinuxFilePort::readUpTo(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {fromErrno(errno), {}, false};
  ReadResult result;
  result.bytes.resize(maxBytes);
  std::size_t filled = 0;
  while (filled < maxBytes) {
    const ssize_t got = ::read(fd, result.bytes.data() + filled, maxBytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const FileError error = fromErrno(errno);
      ::close(fd);
      return {error, {}, false};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  result.bytes.resize(filled);
  if (filled == maxBytes) {
    char extra = 0;
    ssize_t more = 0;
    do {
      more = ::read(fd, &extra, 1);
    } while (more < 0 && errno == EINTR);
    result.truncated = more > 0;
  }
  ::close(fd);
  return result;
}

FileError LinuxFilePort::moveReplace(const std::string& from, const std::string& to) {
  return fromErrorCode(files::renameDurably(from, to));
}

bool LinuxFilePort::isWritableByNonAdministrators(const std::string& folder) {
  std::error_code error;
  std::filesystem::path at = std::filesystem::canonical(folder, error);
  if (error) {
    return true;
  }
  const uid_t self = ::geteuid();
  // The owner of the entry below the folder being looked at: a sticky folder lets others
  // create names in it but not rename or replace entries owned by root or by us.
  std::optional<uid_t> childOwner;
  for (;;) {
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0) {
      return true;
    }
    if (info.st_uid != 0 && info.st_uid != self) {
      return true;
    }
    const bool openToOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    const bool childProtected = childOwner && (*childOwner == 0 || *childOwner == self);
    if (openToOthers && !(sticky && childProtected)) {
      return true;
    }
    if (at == at.root_path() || !at.has_parent_path() || at.parent_path() == at) {
      return false;
    }
    childOwner = info.st_uid;
    at = at.parent_path();
  }
}

std::unique_ptr<FilePort> makeLinuxFilePort() { return std::make_unique<LinuxFilePort>(); }

}  // namespace korvel::platform::win
