/*
 * Starts openvpn as a NamespaceDaemon and polls its log file until it reports the tunnel up, so
 * callers get a daemon that is ready for use.
 */
#include "testing/world/openvpn_daemon.h"

#include <fstream>
#include <thread>

namespace korvel::testing::world {

namespace {

constexpr const char* kReady = "Initialization Sequence Completed";
constexpr std::size_t kLogLimit = 1024 * 1024;

runtime::Error failure(const std::string& text) { return runtime::Error::make(runtime::ErrorKind::other, text); }

}  // namespace

std::string readOpenVpnFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Sized to the limit first, then cut to what was read; a file that cannot be opened reads 0
  // bytes and gives an empty text.
  std::string text(kLogLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// log must be the file that the arguments make openvpn write, as it is the only sign of readiness
// looked at. On a failure the local daemon is destroyed with the return, which ends the process.
runtime::Result<std::unique_ptr<NamespaceDaemon>> startOpenVpn(const netns::NetworkNamespace& ns,
                                                               const std::vector<std::string>& arguments,
                                                               const std::string& log, std::chrono::seconds limit,
                                                               const std::string& what) {
  std::vector<std::string> argv{kOpenVpnProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto daemon = NamespaceDaemon::start(ns, argv);
  if (!daemon) return daemon.error();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (readOpenVpnFile(log).find(kReady) == std::string::npos) {
    if (!(*daemon)->running()) return failure(what + " ended before it was up: " + readOpenVpnFile(log));
    if (std::chrono::steady_clock::now() > end) return failure(what + " was not up in time: " + readOpenVpnFile(log));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::move(*daemon);
}

}  // namespace korvel::testing::world
