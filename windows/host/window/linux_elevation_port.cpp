#include "windows/host/window/linux_elevation_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/text/utf_conversion.h"

namespace korvel::runner {

namespace {

using platform::win::ElevatedStart;
using platform::win::Win32Error;

ElevatedStart failed(Win32Error error) { return {.started = false, .lastError = platform::win::code(error)}; }

Win32Error errorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Win32Error::fileNotFound;
    case EACCES:
    case EPERM:
    case ELOOP:
      return Win32Error::accessDenied;
    default:
      return Win32Error::genFailure;
  }
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

class LinuxElevationPort final : public platform::win::ElevationPort {
 public:
  explicit LinuxElevationPort(std::shared_ptr<plugins::ProcessSpawner> spawner) : _spawner(std::move(spawner)) {}

  ElevatedStart runElevated(const std::u16string& file, const std::u16string& parameters) override {
    const std::string path = platform::win::strictUtf8FromUtf16(file);
    // Only an absolute path: a bare name would be looked up on PATH.
    if (path.empty() || path.front() != '/') return failed(Win32Error::invalidParameter);
    // The permission goes to the file itself, never through a link at its path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(errorOf(errno));
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const bool executable = regular && (status.st_mode & S_IXUSR) != 0;
    const bool marked = executable || (regular && ::fchmod(fd, (status.st_mode & 07777) | S_IXUSR) == 0);
    const int error = errno;
    ::close(fd);
    if (!regular) return failed(Win32Error::accessDenied);
    if (!marked) return failed(errorOf(error));
    std::vector<std::string> argv{path};
    for (std::string& word : wordsOf(platform::win::strictUtf8FromUtf16(parameters))) argv.push_back(std::move(word));
    if (!_spawner->spawn(argv)) return failed(Win32Error::genFailure);
    return {.started = true, .lastError = 0};
  }

 private:
  std::shared_ptr<plugins::ProcessSpawner> _spawner;
};

}  // namespace

std::unique_ptr<platform::win::ElevationPort> makeLinuxElevationPort(std::shared_ptr<plugins::ProcessSpawner> spawner) {
  return std::make_unique<LinuxElevationPort>(std::move(spawner));
}

}  // namespace korvel::runner
