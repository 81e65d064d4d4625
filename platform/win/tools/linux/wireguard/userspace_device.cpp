/*
 * Starts wireguard-go for one interface and waits until it can be configured.
 * enterPrivateControlFolder gives the process its own empty control folder; it has to run before
 * startUserspaceDevice for the daemon to inherit that view. The functions return an empty string
 * on success and the reason otherwise.
 */
#include "platform/win/tools/linux/wireguard/userspace_device.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace korvel::platform::win::tools {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool socketExists(const std::string& name) {
  struct stat entry {};
  const std::string path = std::string(kControlFolder) + "/" + name + ".sock";
  return ::stat(path.c_str(), &entry) == 0 && S_ISSOCK(entry.st_mode);
}

}  // namespace

std::string enterPrivateControlFolder() {
  if (::unshare(CLONE_NEWNS) != 0) return failed("cannot make a mount namespace");
  // Nothing mounted here reaches the namespace we came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("cannot make / private");
  if (::mkdir(kControlFolder, 0700) != 0 && errno != EEXIST) return failed("cannot make /run/wireguard");
  // The empty tmpfs hides sockets already in the folder, so a tunnel of the same name in another
  // network namespace does not clash with ours.
  if (::mount("tmpfs", kControlFolder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0700") != 0) {
    return failed("cannot mount a tmpfs on /run/wireguard");
  }
  return {};
}

std::string startUserspaceDevice(const ToolPaths& paths, const std::string& name) {
  // Tested before the fork, since a failed exec would only show up as a daemon that ended early.
  if (::access(paths.wireguardGo.c_str(), X_OK) != 0) return paths.wireguardGo + " is not installed";
  // With --foreground wireguard-go does not detach, so the forked pid stays the daemon's and
  // waitpid can watch it.
  std::vector<std::string> argv = {paths.wireguardGo, "--foreground", name};
  std::vector<char*> args;
  // These pointers lead into argv's strings, so argv must stay unchanged until the exec.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  char logLevel[] = "LOG_LEVEL=error";
  // The daemon gets this one variable and nothing of the caller's environment.
  char* environment[] = {logLevel, nullptr};

  const pid_t daemon = ::fork();
  if (daemon < 0) return failed("cannot fork");
  if (daemon == 0) {
    // Its own session: a job that ends our process group leaves the daemon running.
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::close_range(3, ~0U, 0);
    ::execve(args[0], args.data(), environment);
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  for (;;) {
    int status = 0;
    // Asked first in each round, so an early end is reported at once instead of after the full
    // limit.
    if (::waitpid(daemon, &status, WNOHANG) == daemon) return "wireguard-go ended before its interface was up";
    // The interface alone is not enough: the device is configured through the socket, which may
    // appear later.
    if (::if_nametoindex(name.c_str()) != 0 && socketExists(name)) return {};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(daemon, SIGTERM);
      ::waitpid(daemon, nullptr, 0);
      return "wireguard-go made no interface " + name + " in time";
    }
    std::this_thread::sleep_for(kStartPoll);
  }
}

}  // namespace korvel::platform::win::tools
