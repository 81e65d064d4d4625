#include "platform/win/process/linux_process_port.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/text/utf16.h"
#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"

extern char** environ;

namespace korvel::platform::win {

namespace {

// The Win32 result closest to an errno, for the calls the port makes.
std::uint32_t win32FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return code(Win32Error::fileNotFound);
    case EACCES:
    case EPERM:
      return code(Win32Error::accessDenied);
    case EBADF:
    case ESRCH:
      return code(Win32Error::invalidHandle);
    default:
      return code(Win32Error::invalidParameter);
  }
}

class LinuxNullDevice final : public NullDevice {
 public:
  LinuxNullDevice(int fd, NullAccess access, bool inheritable) : _fd(fd), _access(access), _inheritable(inheritable) {}
  ~LinuxNullDevice() override { ::close(_fd); }
  NullAccess access() const override { return _access; }
  bool inheritable() const override { return _inheritable; }
  int fd() const { return _fd; }

 private:
  int _fd;
  NullAccess _access;
  bool _inheritable;
};

// Whether a process other than a zombie is in the group: ended members that nobody reaped
// yet (a tool's children, orphaned to an init that reaps late) do not count as active.
bool groupHasLiveMember(pid_t group) {
  if (::kill(-group, 0) != 0) return false;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long processGroup = 0;
    if (!(fields >> state >> parent >> processGroup)) continue;
    if (processGroup == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

// Children whose handles all went away before they were reaped; reaped by later calls.
struct Orphans {
  std::mutex mutex;
  std::vector<pid_t> pids;
  void reap() {
    std::lock_guard lock(mutex);
    std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  }
};

// One child: shared by its handle and the jobs it is in.
struct Child {
  std::shared_ptr<Orphans> orphans;
  pid_t pid = 0;
  int pidfd = -1;
  std::mutex mutex;
  bool ended = false;
  std::uint32_t exitCode = kStillActive;
  std::optional<std::uint32_t> terminatedWith;

  ~Child() {
    if (pidfd >= 0) ::close(pidfd);
    if (!ended && orphans) {
      std::lock_guard lock(orphans->mutex);
      orphans->pids.push_back(pid);
    }
  }

  // Reaps the child if it has ended (lock held).
  void refreshLocked() {
    if (ended) return;
    siginfo_t info{};
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) return;
    ended = true;
    if (info.si_code == CLD_EXITED) {
      exitCode = static_cast<std::uint32_t>(info.si_status);
    } else if (terminatedWith) {
      exitCode = *terminatedWith;
    } else {
      exitCode = 128u + static_cast<std::uint32_t>(info.si_status);
    }
  }

  // Sends SIGKILL to the child (or its whole group); false when it had already ended.
  bool kill(std::uint32_t code, bool wholeGroup) {
    std::lock_guard lock(mutex);
    refreshLocked();
    if (ended) {
      // Its group may outlive it (a tool's own children).
      if (wholeGroup) ::kill(-pid, SIGKILL);
      return false;
    }
    if (!terminatedWith) terminatedWith = code;
    if (wholeGroup) {
      ::kill(-pid, SIGKILL);
    } else {
      ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    }
    return true;
  }

  bool groupAlive() {
    std::lock_guard lock(mutex);
    refreshLocked();
    return !ended || groupHasLiveMember(pid);
  }
};

class LinuxProcessHandle final : public ProcessHandle {
 public:
  explicit LinuxProcessHandle(std::shared_ptr<Child> child) : _child(std::move(child)) {}
  std::uint32_t processId() const override { return static_cast<std::uint32_t>(_child->pid); }
  const std::shared_ptr<Child>& child() const { return _child; }

 private:
  std::shared_ptr<Child> _child;
};

class LinuxJobHandle final : public JobHandle {
 public:
  ~LinuxJobHandle() override {
    std::lock_guard lock(mutex);
    if (!killOnClose) return;
    for (const auto& child : members) child->kill(0, true);
  }
  std::mutex mutex;
  bool killOnClose = false;
  std::vector<std::shared_ptr<Child>> members;
};

// The one thread every spawn runs on, so the children's parent-death signal follows the
// port's life and not that of whichever worker asked.
class SpawnThread {
 public:
  SpawnThread() : _thread([this] { run(); }) {}
  ~SpawnThread() {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
  }
  template <class Fn>
  auto call(Fn fn) {
    auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
    auto result = task->get_future();
    {
      std::lock_guard lock(_mutex);
      _queue.push_back([task] { (*task)(); });
    }
    _wake.notify_all();
    return result.get();
  }

 private:
  void run() {
    std::unique_lock lock(_mutex);
    while (true) {
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      if (_queue.empty()) return;
      auto next = std::move(_queue.front());
      _queue.pop_front();
      lock.unlock();
      next();
      lock.lock();
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _queue;
  bool _stopping = false;
  std::thread _thread;
};

struct SpawnPlan {
  std::string program;
  std::vector<std::string> arguments;
  std::string workingFolder;
  int standard[3] = {-1, -1, -1};  // -1: /dev/null
};

class LinuxProcessPort final : public ProcessPort {
 public:
  explicit LinuxProcessPort(LinuxProcessSettings settings) : _settings(std::move(settings)) {}

  NullDeviceResult openNullDevice(NullAccess access, bool inheritable) override {
    // Descriptors are never inherited by accident; the spawn passes the standard ones itself.
    const int fd = ::open("/dev/null", (access == NullAccess::read ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0) return {nullptr, win32FromErrno(errno)};
    return {std::make_unique<LinuxNullDevice>(fd, access, inheritable), 0};
  }

  ProcessStartResult start(const ProcessStartRequest& request) override {
    SpawnPlan plan;
    const auto arguments = splitCommandLine(request.commandLine);
    for (const auto& argument : arguments) {
      const auto utf8 = text::utf8FromUtf16(argument);
      if (!utf8) return {nullptr, code(Win32Error::invalidParameter)};
      plan.arguments.push_back(*utf8);
    }
    const auto program = text::utf8FromUtf16(request.applicationName.empty() ? arguments.front()
                                                                              : request.applicationName);
    const auto folder = text::utf8FromUtf16(request.workingFolder);
    if (!program || !folder) return {nullptr, code(Win32Error::invalidParameter)};
    plan.program = *program;
    plan.workingFolder = *folder;

    std::vector<const NullDevice*> inherited;
    if (request.inheritHandles && request.inheritOnly) {
      for (const NullDevice* listed : *request.inheritOnly) {
        if (listed == nullptr || !listed->inheritable()) return {nullptr, code(Win32Error::invalidParameter)};
        inherited.push_back(listed);
      }
    }
    const StandardHandles& given = request.standardHandles;
    const NullDevice* standard[3] = {given.input, given.output, given.error};
    for (int i = 0; i < 3; ++i) {
      const NullDevice* handle = standard[i];
      const bool passed = handle != nullptr && request.inheritHandles && handle->inheritable() &&
                          (!request.inheritOnly || std::find(inherited.begin(), inherited.end(), handle) != inherited.end());
      if (passed) plan.standard[i] = static_cast<const LinuxNullDevice*>(handle)->fd();
    }

    if (plan.program.find('/') == std::string::npos) return {nullptr, code(Win32Error::fileNotFound)};
    if (::access(plan.program.c_str(), X_OK) != 0) return {nullptr, win32FromErrno(errno)};

    _orphans->reap();
    const pid_t self = ::getpid();
    std::pair<pid_t, int> spawned =
        _spawner.call([this, &plan, self] { return spawn(plan, self); });
    if (spawned.first <= 0) return {nullptr, win32FromErrno(spawned.second)};
    auto child = std::make_shared<Child>();
    child->orphans = _orphans;
    child->pid = spawned.first;
    child->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child->pid, 0));
    if (child->pidfd < 0) {
      // Without a descriptor the child cannot be waited for safely: end it now.
      const int error = errno;
      ::kill(-child->pid, SIGKILL);
      ::waitpid(child->pid, nullptr, 0);
      return {nullptr, win32FromErrno(error)};
    }
    return {std::make_unique<LinuxProcessHandle>(std::move(child)), 0};
  }

  WaitResult wait(ProcessHandle& process, std::optional<std::chrono::milliseconds> timeout) override {
    auto* handle = dynamic_cast<LinuxProcessHandle*>(&process);
    if (!handle) return {WaitOutcome::failed, code(Win32Error::invalidHandle)};
    Child& child = *handle->child();
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    while (true) {
      {
        std::lock_guard lock(child.mutex);
        child.refreshLocked();
        if (child.ended) return {WaitOutcome::ended, 0};
      }
      int waitMs = -1;
      if (timeout) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {WaitOutcome::timedOut, 0};
        waitMs = static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
      }
      pollfd ready{child.pidfd, POLLIN, 0};
      if (::poll(&ready, 1, waitMs) < 0 && errno != EINTR) return {WaitOutcome::failed, win32FromErrno(errno)};
    }
  }

  ExitCodeResult exitCode(ProcessHandle& process) override {
    auto* handle = dynamic_cast<LinuxProcessHandle*>(&process);
    if (!handle) return {false, 0, code(Win32Error::invalidHandle)};
    std::lock_guard lock(handle->child()->mutex);
    handle->child()->refreshLocked();
    return {true, handle->child()->exitCode, 0};
  }

  std::uint32_t terminate(ProcessHandle& process, std::uint32_t exitCode) override {
    auto* handle = dynamic_cast<LinuxProcessHandle*>(&process);
    if (!handle) return code(Win32Error::invalidHandle);
    return handle->child()->kill(exitCode, false) ? 0 : code(Win32Error::accessDenied);
  }

  JobResult createJob() override { return {std::make_unique<LinuxJobHandle>(), 0}; }

  std::uint32_t setKillOnClose(JobHandle& job) override {
    auto* handle = dynamic_cast<LinuxJobHandle*>(&job);
    if (!handle) return code(Win32Error::invalidHandle);
    std::lock_guard lock(handle->mutex);
    handle->killOnClose = true;
    return 0;
  }

  std::uint32_t assign(JobHandle& job, ProcessHandle& process) override {
    auto* jobHandle = dynamic_cast<LinuxJobHandle*>(&job);
    auto* processHandle = dynamic_cast<LinuxProcessHandle*>(&process);
    if (!jobHandle || !processHandle) return code(Win32Error::invalidHandle);
    {
      std::lock_guard lock(processHandle->child()->mutex);
      processHandle->child()->refreshLocked();
      if (processHandle->child()->ended) return code(Win32Error::accessDenied);
    }
    std::lock_guard lock(jobHandle->mutex);
    jobHandle->members.push_back(processHandle->child());
    return 0;
  }

  std::uint32_t terminateJob(JobHandle& job, std::uint32_t exitCode) override {
    auto* handle = dynamic_cast<LinuxJobHandle*>(&job);
    if (!handle) return code(Win32Error::invalidHandle);
    std::lock_guard lock(handle->mutex);
    for (const auto& child : handle->members) child->kill(exitCode, true);
    return 0;
  }

  JobCountResult activeProcesses(JobHandle& job) override {
    auto* handle = dynamic_cast<LinuxJobHandle*>(&job);
    if (!handle) return {false, 0, code(Win32Error::invalidHandle)};
    std::lock_guard lock(handle->mutex);
    std::uint32_t active = 0;
    // A group counts while any process of it lives (a tool's own children included).
    for (const auto& child : handle->members) active += child->groupAlive() ? 1 : 0;
    return {true, active, 0};
  }

 private:
  // Runs on the spawn thread: the launcher, in a group of its own, with a clean signal state.
  std::pair<pid_t, int> spawn(const SpawnPlan& plan, pid_t self) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int i = 0; i < 3; ++i) {
      if (plan.standard[i] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, plan.standard[i], i);
      } else {
        posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
      }
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!plan.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, plan.workingFolder.c_str());
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string launcher = _settings.launcher.string();
    const std::string parent = std::to_string(self);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(launcher.c_str()));
    argv.push_back(const_cast<char*>(parent.c_str()));
    argv.push_back(const_cast<char*>(plan.program.c_str()));
    for (const auto& argument : plan.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, launcher.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return {0, error};
    return {pid, 0};
  }

  LinuxProcessSettings _settings;
  std::shared_ptr<Orphans> _orphans = std::make_shared<Orphans>();
  SpawnThread _spawner;
};

}  // namespace

std::unique_ptr<ProcessPort> makeLinuxProcessPort(LinuxProcessSettings settings) {
  return std::make_unique<LinuxProcessPort>(std::move(settings));
}

}  // namespace korvel::platform::win
