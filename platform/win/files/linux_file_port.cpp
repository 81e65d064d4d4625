#include "platform/win/files/linux_file_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/win/files/path_text.h"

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

class LinuxWritableFile final : public WritableFile {
 public:
  explicit LinuxWritableFile(int fd) : _fd(fd) {}
  ~LinuxWritableFile() override { close(); }

  WriteResult write(std::span<const std::uint8_t> bytes) override {
    if (_fd < 0) {
      return {FileError::notFound, 0};
    }
    for (;;) {
      ssize_t n = ::write(_fd, bytes.data(), bytes.size());
      if (n >= 0) {
        return {FileError::none, static_cast<std::size_t>(n)};
      }
      if (errno != EINTR) {
        return {fromErrno(errno), 0};
      }
    }
  }

  FileError flush() override {
    if (_fd < 0) {
      return FileError::notFound;
    }
    return ::fsync(_fd) == 0 ? FileError::none : fromErrno(errno);
  }

  FileError close() override {
    if (_fd < 0) {
      return FileError::none;
    }
    int fd = _fd;
    _fd = -1;
    // A failed close still releases the descriptor; it is never retried.
    return ::close(fd) == 0 ? FileError::none : fromErrno(errno);
  }

 private:
  int _fd;
};

// The folder that holds `path`, for the fsync that makes a rename durable.
std::string folderOf(const std::string& path) {
  std::string folder = parentFolder(path);
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

CreateResult LinuxFilePort::createNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return {fromErrno(errno), nullptr};
  }
  return {FileError::none, std::make_unique<LinuxWritableFile>(fd)};
}

FileError LinuxFilePort::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? FileError::none : fromErrno(errno);
}

FileError LinuxFilePort::moveReplace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return fromErrno(errno);
  }
  int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    return fromErrno(errno);
  }
  int synced = ::fsync(folder);
  int error = errno;
  ::close(folder);
  return synced == 0 ? FileError::none : fromErrno(error);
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
