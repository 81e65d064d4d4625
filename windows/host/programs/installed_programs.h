#pragma once

// "app.korvelvpn/installed_apps": the launchable programs of this machine (Start-menu
// shortcuts of all users and of the current user, and the running processes; on a Linux
// desktop its application entries) and a program's icon as PNG. The slow shell work runs on
// one worker thread, started on the first job and ended by the shutdown; its results come
// back to the UI thread through the hidden window "KorvelVPNInstalledPrograms", because
// replies are sent only there.
//
//   InstalledPrograms programs(shell, uiThread);
//   programs.RegisterInstalledProgramsChannel(messenger);    // when the main window is made
//   programs.ShutdownInstalledPrograms();                    // when it is destroyed
//
// The worker is detached and never joined: it and the UI thread share only `Shared` (and
// the shell port) by shared ownership, so a job still running after the shutdown finds
// everything it touches alive and ends without a reply.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/channels/method_result.h"
#include "platform/win/shell/shell_port.h"
#include "platform/win/window/message_window.h"

namespace korvel::runner {

inline constexpr const char* kInstalledAppsChannel = "app.korvelvpn/installed_apps";
inline constexpr const char* kInstalledProgramsWindowClass = "KorvelVPNInstalledPrograms";

struct InstalledProgramsOptions {
  // Starts a detached thread running fn; throws std::system_error when it cannot.
  std::function<void(std::function<void()> fn)> startThread;
  // False: no hidden window is made, and every job runs at once on the UI thread.
  bool makeHiddenWindow = true;
};

class InstalledPrograms {
 public:
  using Job = std::function<std::optional<toolkit::channels::EncodableValue>()>;

  struct QueuedJob {
    toolkit::channels::MethodResult reply;
    Job run;
  };
  struct FinishedJob {
    toolkit::channels::MethodResult reply;
    std::optional<toolkit::channels::EncodableValue> value;
  };

  // The state the UI thread and the worker share.
  struct Shared {
    std::mutex lock;
    std::condition_variable wakeUp;
    std::deque<QueuedJob> jobs;
    std::deque<FinishedJob> results;
    std::shared_ptr<platform::win::MessageWindow> hiddenWindow;
    bool shuttingDown = false;
    bool workerRunning = false;
  };

  InstalledPrograms(std::shared_ptr<platform::win::ShellPort> shell, toolkit::async::Executor& uiThread,
                    InstalledProgramsOptions options = {});
  // Runs the shutdown when it has not run yet.
  ~InstalledPrograms();
  InstalledPrograms(const InstalledPrograms&) = delete;
  InstalledPrograms& operator=(const InstalledPrograms&) = delete;

  void RegisterInstalledProgramsChannel(toolkit::channels::BinaryMessenger& messenger);
  void ShutdownInstalledPrograms();

  // Whether a worker thread still holds the shared state (tests wait for it to end).
  bool workerAlive() const;

 private:
  void HandleInstalledProgramsCall(const toolkit::channels::MethodCall& call, toolkit::channels::MethodResult result);
  void SubmitInstalledProgramsJob(toolkit::channels::MethodResult reply, Job job);

  std::shared_ptr<platform::win::ShellPort> _shell;
  toolkit::async::Executor& _uiThread;
  InstalledProgramsOptions _options;
  std::shared_ptr<Shared> _shared;
  std::weak_ptr<Shared> _everShared;
  std::unique_ptr<toolkit::channels::MethodChannel> _channel;
};

}  // namespace korvel::runner
