#include "platform/win/instance/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace korvel::platform::win {

std::optional<std::filesystem::path> sessionRuntimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    struct stat info {};
    if (::stat(xdg, &info) == 0 && S_ISDIR(info.st_mode)) return std::filesystem::path(xdg);
  }
  const std::filesystem::path fallback = "/tmp/korvelvpn-" + std::to_string(::getuid());
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  // lstat: a link planted by someone else in /tmp is refused, not followed.
  if (::lstat(fallback.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    return std::nullopt;
  }
  return fallback;
}

}  // namespace korvel::platform::win
