/*
 * Gives the calling thread a private /etc/passwd and adds enrolled devices to it.
 * enterOnThisThread() makes the copy and keeps a descriptor on it; add() later appends through
 * that descriptor, so it works from threads that still see the machine's own file.
 * setAuthorizedKeysFile() has to come before the first add(), and _mutex keeps the check and the
 * append of one device together.
 */
#include "testing/world/node_accounts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvel::testing::world {

namespace {

std::string osFailure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool holdsLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    if (l == line) return true;
  }
  return false;
}

// pread() with its own offset starts at the beginning each time, wherever earlier writes left the
// descriptor. A read error ends the text as the end of the file does.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

bool appendLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Whether a line starts with "<user>:".
bool namesUser(const std::string& accounts, const std::string& user) {
  std::istringstream lines(accounts);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind(user + ":", 0) == 0) return true;
  }
  return false;
}

}  // namespace

// whyNot must come in empty: once the copy exists, any text in it marks a failure. A failure does
// not take the thread back out of the mount namespace it has entered.
std::unique_ptr<NodeAccounts> NodeAccounts::enterOnThisThread(std::string& whyNot) {
  // CLONE_FS too: threads share their file system context, which a new mount namespace
  // cannot be entered with.
  if (::unshare(CLONE_FS | CLONE_NEWNS) != 0) {
    whyNot = osFailure("cannot enter a mount namespace of its own");
    return nullptr;
  }
  // Recursively private, so that the bind mount below does not spread to the machine's mount
  // namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    whyNot = osFailure("mount / private");
    return nullptr;
  }
  char name[] = "/tmp/korvel-world-passwd-XXXXXX";
  const int fd = ::mkostemp(name, O_CLOEXEC | O_APPEND);
  if (fd < 0) {
    whyNot = osFailure("make the account list copy");
    return nullptr;
  }
  ::fchmod(fd, 0644);  // sshd's privilege-separated child reads it as another user
  {
    std::ifstream in("/etc/passwd", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.empty()) whyNot = "cannot read /etc/passwd";
    if (whyNot.empty() && ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      whyNot = osFailure("write the account list copy");
    }
  }
  if (whyNot.empty() && ::mount(name, "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
    whyNot = osFailure("bind the account list copy over /etc/passwd");
  }
  ::unlink(name);  // the mount keeps the file while it lasts
  if (!whyNot.empty()) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<NodeAccounts>(new NodeAccounts(fd));
}

NodeAccounts::~NodeAccounts() { ::close(_accounts); }

void NodeAccounts::setAuthorizedKeysFile(std::string path) {
  std::lock_guard lock(_mutex);
  _authorizedKeysFile = std::move(path);
}

bool NodeAccounts::add(const backend::DraxoEnrolledDevice& device) {
  std::lock_guard lock(_mutex);
  if (_authorizedKeysFile.empty()) return false;
  // The backend's node users are "kd_" and hex digits; nothing else may become an account.
  if (device.nodeUser.size() < 4 || device.nodeUser.rfind("kd_", 0) != 0 ||
      device.nodeUser.find_first_not_of("0123456789abcdef", 3) != std::string::npos) {
    return false;
  }
  // A line break would let one key write further lines into authorized_keys.
  if (device.authorizedKey.find_first_of("\r\n") != std::string::npos) return false;
  // The colon in the comparison keeps "kd_1" from matching the line of "kd_1f". If the key cannot
  // be written below, the account stays, and a repeated call only has the key left to add.
  if (!namesUser(readAll(_accounts), device.nodeUser)) {
    const passwd* self = ::getpwuid(::getuid());
    const std::string home = self != nullptr && self->pw_dir != nullptr ? self->pw_dir : "/";
    // For uid and gid 0 with home /root this gives "kd_1f:x:0:0::/root:/bin/sh".
    const std::string line = device.nodeUser + ":x:" + std::to_string(::getuid()) + ":" + std::to_string(::getgid()) +
                             "::" + home + ":/bin/sh";
    if (!appendLine(_accounts, line)) return false;
  }
  const int keys = ::open(_authorizedKeysFile.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (keys < 0) return false;
  // The user name stands as the key's comment, so the same key enrolled for two users makes two
  // lines.
  const std::string line = device.authorizedKey + " " + device.nodeUser;
  const bool written = holdsLine(readAll(keys), line) || appendLine(keys, line);
  ::close(keys);
  return written;
}

}  // namespace korvel::testing::world
