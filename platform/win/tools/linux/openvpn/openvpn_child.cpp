#include "platform/win/tools/linux/openvpn/openvpn_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvel::platform::win::tools {

namespace {

volatile sig_atomic_t childProcess = 0;

void passOn(int signal) {
  if (childProcess > 0) ::kill(static_cast<pid_t>(childProcess), signal);
}

}  // namespace

int runOpenVpn(const std::string& program, const std::vector<std::string>& arguments) {
  if (::access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "openvpn.exe: %s is not installed\n", program.c_str());
    return 1;
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  struct sigaction forward {};
  forward.sa_handler = passOn;
  sigemptyset(&forward.sa_mask);
  ::sigaction(SIGTERM, &forward, nullptr);
  ::sigaction(SIGINT, &forward, nullptr);

  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "openvpn.exe: cannot fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &standard, nullptr);
    ::sigaction(SIGINT, &standard, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) ::_exit(1);
    // The stand-in may have gone before the signal was asked for.
    if (::getppid() != parent) ::_exit(1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  childProcess = child;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace korvel::platform::win::tools
