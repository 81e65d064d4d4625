/*
 * Finds a tunnel's wireguard-go processes by scanning /proc and waits for them to end. No pid is
 * stored anywhere: each call looks again, so daemons started by another process are found too. A
 * process counts when both its network namespace and its command line match.
 */
#include "platform/win/tools/linux/wireguard/tunnel_daemons.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/text/split.h"

namespace korvel::platform::win::tools {

namespace {

constexpr auto kEndLimit = std::chrono::seconds(3);
constexpr auto kEndPoll = std::chrono::milliseconds(10);
// More than any daemon's command line of ours; a longer one is not ours.
constexpr std::size_t kMaxCommandLineBytes = 4096;

ino_t namespaceOf(const std::string& process) {
  struct stat entry {};
  // The inode number identifies a namespace: processes in the same one see the same number.
  return ::stat(("/proc/" + process + "/ns/net").c_str(), &entry) == 0 ? entry.st_ino : 0;
}

bool namesTunnel(const std::string& process, const std::string& name) {
  std::ifstream in("/proc/" + process + "/cmdline", std::ios::binary);
  std::string line(kMaxCommandLineBytes, '\0');
  in.read(line.data(), static_cast<std::streamsize>(line.size()));
  line.resize(static_cast<std::size_t>(in.gcount()));
  if (line.empty()) return false;
  // In cmdline a NUL ends each argument, so the split can leave an empty last piece; it has to go
  // before the last argument is compared with the name.
  auto args = text::split(line, '\0');
  if (!args.empty() && args.back().empty()) args.pop_back();
  if (args.size() < 2 || !args.front().ends_with("wireguard-go")) return false;
  return args.back() == name;
}

}  // namespace

std::vector<pid_t> tunnelDaemons(const std::string& name) {
  std::vector<pid_t> found;
  // Network namespaces belong to threads, so the calling thread's own is used.
  const ino_t ours = namespaceOf("thread-self");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string process = entry.path().filename().string();
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos) continue;
    if (namespaceOf(process) == ours && namesTunnel(process, name)) found.push_back(std::stoi(process));
  }
  return found;
}

void awaitDaemonsEnded(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
  while (!tunnelDaemons(name).empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // Searched again, so daemons that ended meanwhile are not signalled.
      for (const pid_t daemon : tunnelDaemons(name)) ::kill(daemon, SIGTERM);
      return;
    }
    std::this_thread::sleep_for(kEndPoll);
  }
}

}  // namespace korvel::platform::win::tools
