#include "testing/support/spawned_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::testing {

SpawnedProgram::SpawnedProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               SpawnOptions options)
    : _group(options.ownProcessGroup) {
  int fds[2];
  if (args.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  if (options.withStdout) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (posix_spawn(&_pid, args[0].c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) _pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  _stderr = fds[0];
}

SpawnedProgram::~SpawnedProgram() {
  if (_pid > 0 && !_reaped) {
    // While the leader is not reaped its group id cannot name anyone else's processes.
    ::kill(_group ? -_pid : _pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
  }
  if (_stderr >= 0) ::close(_stderr);
}

void SpawnedProgram::signalGroup(int signal) const {
  if (_pid > 0 && !_reaped) ::kill(_group ? -_pid : _pid, signal);
}

bool SpawnedProgram::waitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (_output.find(text) == std::string::npos) {
    if (_eof || !readSome(end)) return _output.find(text) != std::string::npos;
  }
  return true;
}

std::optional<int> SpawnedProgram::waitForExit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!_eof && readSome(end)) {
  }
  if (!_eof) return std::nullopt;
  int status = 0;
  if (::waitpid(_pid, &status, 0) != _pid) return std::nullopt;
  _reaped = true;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool SpawnedProgram::readSome(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  if (left.count() <= 0 || _stderr < 0) return false;
  pollfd p{_stderr, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  const auto n = ::read(_stderr, buffer, sizeof buffer);
  if (n <= 0) {
    _eof = true;
    return false;
  }
  _output.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace korvel::testing
