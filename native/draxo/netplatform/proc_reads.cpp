/*
 * Reads process facts and socket holders from a procfs tree whose root the caller names.
 * Single-process reads use readLink() for the image path and readBoundedFile() with
 * parseStatField() for the stat line, while socketOwners() walks descriptor links and matches them
 * to the wanted inodes. Processes can exit meanwhile, so a failed read gives an empty result or is
 * skipped.
 */
#include "native/draxo/netplatform/proc_reads.h"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <memory>
#include <vector>

#include "native/draxo/netplatform/bounded_file.h"

namespace korvel::core::netplatform {

namespace {

constexpr std::size_t kStatMaxBytes = 8192;

// The whole text must be decimal digits that fit 64 bits: "42" gives 42, while "", "-1", "42a" and
// an overflowing value give nothing. socketOwners() relies on this to pass over entries such as
// "self".
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> readLink(const std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // A target that fills the buffer may have been cut short.
  if (got < 0 || static_cast<std::size_t>(got) >= buffer.size()) return std::nullopt;
  // readlink writes no terminating zero, so the length comes from its return value.
  return std::string(buffer.data(), static_cast<std::size_t>(got));
}

// "socket:[12345]" -> 12345.
std::optional<std::uint64_t> socketInode(std::string_view target) {
  constexpr std::string_view prefix = "socket:[";
  // The bare prefix ends in '[' and fails the last test, so the length computed below cannot wrap
  // around.
  if (target.substr(0, prefix.size()) != prefix || target.empty() || target.back() != ']') return std::nullopt;
  return number(target.substr(prefix.size(), target.size() - prefix.size() - 1));
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

}  // namespace

std::string processImagePath(const std::string& procRoot, std::uint32_t pid) {
  return readLink(procRoot + "/" + std::to_string(pid) + "/exe").value_or("");
}

std::optional<std::uint64_t> parseStatField(std::string_view stat, int wanted) {
  // The command may itself contain spaces and brackets, so counting starts after the last ')'. In
  // "7 (a) b) S 1" that leaves " S 1": field 3 is S and field 4 is 1. Asking for 3 gives nothing,
  // since S is not a number.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || wanted < 3) return std::nullopt;
  // After the command: field 3 (state) onwards.
  std::string_view rest = stat.substr(close + 1);
  int field = 2;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    const auto start = i;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != '\n') ++i;
    // At a newline no character is consumed, and without this exit the loop would not end.
    if (i == start) break;
    if (++field == wanted) return number(rest.substr(start, i - start));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parseStartTime(std::string_view stat) { return parseStatField(stat, 22); }

std::optional<std::uint64_t> processStartTime(const std::string& procRoot, std::uint32_t pid) {
  auto text = readBoundedFile(procRoot + "/" + std::to_string(pid) + "/stat", kStatMaxBytes);
  if (!text) return std::nullopt;
  return parseStartTime(*text);
}

std::optional<std::uint64_t> processCpuTicks(const std::string& procRoot, std::uint32_t pid) {
  auto text = readBoundedFile(procRoot + "/" + std::to_string(pid) + "/stat", kStatMaxBytes);
  if (!text) return std::nullopt;
  const auto user = parseStatField(*text, 14);
  const auto system = parseStatField(*text, 15);
  if (!user || !system) return std::nullopt;
  return *user + *system;
}

std::unordered_map<std::uint64_t, std::uint32_t> socketOwners(const std::string& procRoot,
                                                              const std::unordered_set<std::uint64_t>& wanted,
                                                              std::size_t maxDescriptors) {
  std::unordered_map<std::uint64_t, std::uint32_t> owners;
  if (wanted.empty()) return owners;
  Dir processes(::opendir(procRoot.c_str()));
  if (!processes) return owners;
  std::size_t seen = 0;
  while (const dirent* entry = ::readdir(processes.get())) {
    const auto pid = number(entry->d_name);
    if (!pid || *pid == 0 || *pid > UINT32_MAX) continue;
    const std::string fdDir = procRoot + "/" + entry->d_name + "/fd";
    Dir descriptors(::opendir(fdDir.c_str()));
    if (!descriptors) continue;  // gone, or not ours to read
    while (const dirent* fd = ::readdir(descriptors.get())) {
      if (fd->d_name[0] == '.') continue;
      // Counts the descriptors of all processes, sockets or not. With a limit of 2 the third ends
      // the scan, and the owners found so far are returned.
      if (++seen > maxDescriptors) return owners;
      const auto target = readLink(fdDir + "/" + fd->d_name);
      if (!target) continue;
      const auto inode = socketInode(*target);
      if (!inode || !wanted.contains(*inode)) continue;
      // When processes share a socket, as after a fork, the first one met stays the owner, and
      // repeats do not raise the size compared next.
      owners.emplace(*inode, static_cast<std::uint32_t>(*pid));
      if (owners.size() == wanted.size()) return owners;
    }
  }
  return owners;
}

}  // namespace korvel::core::netplatform
