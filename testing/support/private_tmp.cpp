#include "testing/support/private_tmp.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::testing {

namespace {

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeFile(const char* path, const std::string& text, std::string& failure) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    failure = errnoText(std::string("open ") + path);
    return false;
  }
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!written) failure = errnoText(std::string("write ") + path);
  ::close(fd);
  return written;
}

}  // namespace

bool enterPrivateTmp(std::string& failure) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) {
      failure = errnoText("a mount namespace");
      return false;
    }
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      failure = errnoText("a user and mount namespace");
      return false;
    }
    // The same user and group inside as outside.
    if (!writeFile("/proc/self/setgroups", "deny", failure) ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n", failure) ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n", failure)) {
      return false;
    }
  }
  // Nothing mounted here reaches the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    failure = errnoText("making the mounts private");
    return false;
  }
  if (::mount("korvel-test-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    failure = errnoText("a tmpfs on /tmp");
    return false;
  }
  return true;
}

}  // namespace korvel::testing
