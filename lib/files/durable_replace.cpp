/*
 * Replaces files by writing a complete temporary file and renaming it over the target. NewFile
 * owns the descriptor during the write, and the free functions chain the steps: create, write,
 * flush, close, rename, sync the folder. Each step runs only if the ones before it succeeded,
 * except that the file is closed in any case, and the first error is the one returned.
 */
#include "lib/files/durable_replace.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/files/durable_files.h"

namespace korvel::files {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// The folder whose entries change when a file at path is renamed or created.
std::filesystem::path folderOf(const std::filesystem::path& path) {
  // A bare name such as "state.json" has an empty parent, which cannot be opened; its folder is
  // the current one.
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

// An error from this close is lost, so a caller that needs to know calls close() first.
NewFile::~NewFile() { (void)close(); }

// Leaving -1 behind keeps one owner per descriptor, so it is not closed twice.
NewFile::NewFile(NewFile&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  // Without this test a self-move would close the file it is meant to keep.
  if (this != &other) {
    (void)close();
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

std::error_code NewFile::writeSome(std::string_view bytes, std::size_t& written) {
  written = 0;
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  for (;;) {
    const ssize_t n = ::write(_fd, bytes.data(), bytes.size());
    if (n >= 0) {
      written = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return lastError();
  }
}

std::error_code NewFile::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (std::error_code ec = writeSome(bytes, written)) return ec;
    // Without progress the loop would never end, so a write of zero bytes counts as an error.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code NewFile::flushToDisk() {
  if (_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  return ::fsync(_fd) == 0 ? std::error_code() : lastError();
}

std::error_code NewFile::close() {
  if (_fd < 0) return {};
  // Given up before the call, so that a second close() cannot hit a number the system may have
  // handed to another file by then.
  const int fd = std::exchange(_fd, -1);
  return ::close(fd) == 0 ? std::error_code() : lastError();
}

std::error_code createNewFile(const std::filesystem::path& path, FileMode mode, NewFile& file) {
  (void)file.close();
  // O_EXCL makes the mode the file's from its first moment: an existing name (a link
  // included) fails instead of being opened with whatever mode it has.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        static_cast<mode_t>(mode & FileMode::mask));
  if (fd < 0) return lastError();
  file._fd = fd;
  return {};
}

std::error_code writeNewFile(const std::filesystem::path& path, std::string_view bytes, FileMode mode) {
  // createNewFile refuses a taken name, so a leftover goes first; finding none is the normal case.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return lastError();
  NewFile file;
  if (std::error_code ec = createNewFile(path, mode, file)) return ec;
  std::error_code ec = file.writeAll(bytes);
  if (!ec) ec = file.flushToDisk();
  // A failing close may be the report of a write that never reached the disk.
  const std::error_code closed = file.close();
  // An earlier write or flush error takes precedence, since it is closer to the cause.
  if (!ec) ec = closed;
  if (ec) ::unlink(path.c_str());
  return ec;
}

std::error_code renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return lastError();
  return syncFolder(folderOf(to));
}

std::error_code narrowMode(const std::filesystem::path& path, FileMode mode) {
  // O_NONBLOCK keeps the open from waiting for a writer when path is a FIFO; the type check below
  // then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return lastError();
  struct stat st {};
  std::error_code ec;
  if (::fstat(fd, &st) != 0) {
    ec = lastError();
  } else if (!S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::invalid_argument);
  } else {
    // An intersection can only remove bits: 0644 with mode 0600 becomes 0600, while 0400 stays
    // 0400. Masking with 07777 drops the file type but keeps the set-id and sticky bits in the
    // comparison.
    const mode_t narrowed = st.st_mode & static_cast<mode_t>(mode) & 07777;
    if (narrowed != (st.st_mode & 07777) && ::fchmod(fd, narrowed) != 0) ec = lastError();
  }
  ::close(fd);
  return ec;
}

std::error_code replaceFile(const std::filesystem::path& target, std::string_view bytes,
                            const ReplaceOptions& options) {
  std::filesystem::path temporary = options.temporary;
  // Appending to the full path keeps the folder: "conf/app.json" gives "conf/app.json.tmp".
  if (temporary.empty()) temporary = target.string() + ".tmp";
  if (std::error_code ec = writeNewFile(temporary, bytes, options.mode)) return ec;
  if (std::error_code ec = renameDurably(temporary, target)) {
    ::unlink(temporary.c_str());  // gone already when only the folder sync failed
    return ec;
  }
  return {};
}

}  // namespace korvel::files
