/*
 * Identifies the calling thread's network namespace by comparing file identities, then decides
 * whether /etc/resolv.conf belongs to it alone.
 */
#include "platform/win/dns/namespace_resolv_conf.h"

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace korvel::platform::win {

namespace {

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<std::string> namespaceName(const std::filesystem::path& namedNamespaces) {
  struct stat self {};
  // The thread's own entry comes first because threads of one process can be in different
  // namespaces; the process entry is the fallback.
  if (::stat("/proc/thread-self/ns/net", &self) != 0 && ::stat("/proc/self/ns/net", &self) != 0) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator it(namedNamespaces, error);
  int seen = 0;
  for (; !error && it != std::filesystem::directory_iterator() && seen < kMaxNamedNamespaces; it.increment(error), ++seen) {
    struct stat named {};
    if (::stat(it->path().c_str(), &named) == 0 && sameFile(named, self)) return it->path().filename().string();
  }
  // Tried after the named ones, so a first namespace that also has a name is reported by that
  // name.
  struct stat first {};
  if (::stat("/proc/1/ns/net", &first) == 0 && sameFile(first, self)) return std::string();
  return std::nullopt;
}

std::optional<std::filesystem::path> namespaceResolvConf(const std::filesystem::path& namedNamespaces,
                                                         const std::filesystem::path& namespaceFiles) {
  const std::filesystem::path machineFile = "/etc/resolv.conf";
  const auto name = namespaceName(namedNamespaces);
  if (!name) return std::nullopt;
  if (name->empty()) return machineFile;
  // A named namespace's own file is the one `ip netns exec` mounted over the machine's.
  const auto own = namespaceFiles / *name / "resolv.conf";
  struct stat ownFile {};
  struct stat mounted {};
  // A bind mount shows the same device and inode as its source; a mere copy with equal content
  // does not count.
  if (::stat(own.c_str(), &ownFile) == 0 && ::stat(machineFile.c_str(), &mounted) == 0 && sameFile(ownFile, mounted)) {
    return machineFile;
  }
  return std::nullopt;
}

}  // namespace korvel::platform::win
