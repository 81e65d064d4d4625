#include "testing/support/private_tmp.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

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

bool enterPrivateTmpKeeping(const std::vector<std::filesystem::path>& keep, std::string& failure) {
  std::vector<std::filesystem::path> tops;
  for (const std::filesystem::path& path : keep) {
    const std::filesystem::path relative = std::filesystem::weakly_canonical(path).lexically_relative("/tmp");
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") continue;
    if (std::find(tops.begin(), tops.end(), *relative.begin()) == tops.end()) tops.push_back(*relative.begin());
  }
  std::vector<int> trees;
  for (const std::filesystem::path& top : tops) {
    const std::filesystem::path machine = std::filesystem::path("/tmp") / top;
    const int tree = ::open_tree(AT_FDCWD, machine.c_str(), OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE);
    if (tree < 0) {
      failure = "a copy of " + machine.string() + ": " + std::strerror(errno);
      break;
    }
    trees.push_back(tree);
  }
  bool entered = trees.size() == tops.size() && enterPrivateTmp(failure);
  for (std::size_t i = 0; entered && i < tops.size(); ++i) {
    const std::filesystem::path target = std::filesystem::path("/tmp") / tops[i];
    std::error_code error;
    std::filesystem::create_directory(target, error);
    if (error || ::move_mount(trees[i], "", AT_FDCWD, target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      failure = "taking " + target.string() + " along: " + (error ? error.message() : std::strerror(errno));
      entered = false;
    }
  }
  for (const int tree : trees) ::close(tree);
  return entered;
}

}  // namespace korvel::testing
