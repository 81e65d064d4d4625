#include "testing/netns/network_namespace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::testing::netns {

namespace {

constexpr std::string_view kPrefix = "kvns-";
constexpr const char* kNetnsDir = "/run/netns";

runtime::Error osError(std::string_view what) {
  return runtime::Error::fromOs(std::error_code(errno, std::generic_category())).wrap(what);
}

// Deletes namespaces of ours whose process no longer runs.
void sweepStale() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(kNetnsDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string rest = name.substr(kPrefix.size());
    const auto dash = rest.find('-');
    if (dash == std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atoi(rest.substr(0, dash).c_str()));
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) runCommand({"ip", "netns", "del", name});
  }
}

}  // namespace

runtime::Result<std::unique_ptr<NetworkNamespace>> NetworkNamespace::create() {
  static std::atomic<unsigned> counter{0};
  sweepStale();
  const std::string name =
      std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  // One left by a dead process whose id we now carry can only be stale.
  if (std::filesystem::exists(std::string(kNetnsDir) + "/" + name)) runCommand({"ip", "netns", "del", name});
  const std::vector<std::string> argv{"ip", "netns", "add", name};
  auto added = runCommand(argv);
  if (!added.ok()) return runtime::Error::make(runtime::ErrorKind::other, describe(argv, added));
  return std::make_unique<NetworkNamespace>(PrivateTag{}, name);
}

NetworkNamespace::~NetworkNamespace() { runCommand({"ip", "netns", "del", _name}); }

CommandResult NetworkNamespace::ip(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"ip", "-n", _name};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv);
}

runtime::Error NetworkNamespace::ipBatch(const std::vector<std::string>& lines) const {
  std::string input;
  for (const auto& line : lines) input += line + "\n";
  const std::vector<std::string> argv{"ip", "-n", _name, "-batch", "-"};
  auto result = runCommand(argv, input);
  if (!result.ok()) return runtime::Error::make(runtime::ErrorKind::other, describe(argv, result) + "\n" + input);
  return {};
}

CommandResult NetworkNamespace::exec(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const {
  std::vector<std::string> full{"ip", "netns", "exec", _name};
  full.insert(full.end(), argv.begin(), argv.end());
  return runCommand(full, {}, timeout);
}

runtime::Error NetworkNamespace::runInside(const std::function<void()>& fn) const {
  runtime::Error error;
  std::thread thread([&] {
    const std::string path = std::string(kNetnsDir) + "/" + _name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = osError("open " + path);
      return;
    }
    // setns() on this thread alone: the rest of the process stays where it was.
    if (::setns(fd, CLONE_NEWNET) != 0) {
      error = osError("setns " + _name);
      ::close(fd);
      return;
    }
    ::close(fd);
    fn();
  });
  thread.join();
  return error;
}

runtime::Result<int> NetworkNamespace::socket(int domain, int type, int protocol) const {
  int fd = -1;
  runtime::Error made;
  auto entered = runInside([&] {
    fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) made = osError("socket");
  });
  if (entered) return entered;
  if (made) return made;
  return fd;
}

runtime::Error NetworkNamespace::sysctl(std::string_view key, std::string_view value) const {
  std::string path = "/proc/sys/";
  for (char c : key) path += c == '.' ? '/' : c;
  runtime::Error written;
  auto entered = runInside([&] {
    std::ofstream out(path);
    out << value;
    out.flush();
    if (!out) written = runtime::Error::make(runtime::ErrorKind::other, "cannot write " + path);
  });
  return entered ? entered : written;
}

}  // namespace korvel::testing::netns
