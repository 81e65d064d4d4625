#pragma once

// The single-instance rule and the hand-over to the running instance.
//
//   auto mutex = port.createSessionMutex("Local\\KorvelVPNDesktop");
//   if (mutex.status == MutexStatus::alreadyExisted) {
//     if (auto window = port.findInstanceWindow(kMainWindowClass, "KorvelVPN", 100ms)) {
//       port.restoreAndForeground(*window, 1s);
//       port.forwardLinks(*window, arguments, 1s);
//     }
//   }
//   // First instance, once it has a window system:
//   auto service = port.serveHandOver(windows, uiThread, [](std::vector<std::string> links) {...});
//
// Implementations: sim (named objects and the window table of the shared SimHost) and
// Linux (a flock'ed lock file and a Unix socket served by the first instance, both in the
// session runtime directory; the socket has mode 0600 and serves only peers of this user).
// A call to the running instance answers within its time limit whatever that instance does:
// one that is stopped or hung counts as not found (or not restored, not forwarded).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/win/window/window_system.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class MutexStatus { failed, created, alreadyExisted };

// An open handle of the named mutex; closing it (destroying the object) releases it.
class NamedMutexHandle {
 public:
  virtual ~NamedMutexHandle() = default;
};

struct SessionMutex {
  MutexStatus status = MutexStatus::failed;
  std::unique_ptr<NamedMutexHandle> handle;  // null when failed
};

// The running instance's main window as the second start sees it.
struct InstanceWindow {
  std::uint64_t id = 0;
};

// Receives the arguments a later start forwarded, on the UI thread.
using ForwardedLinksHandler = std::function<void(std::vector<std::string> arguments)>;

// Serves hand-over requests while it lives.
class HandOverService {
 public:
  virtual ~HandOverService() = default;
};

class InstancePort {
 public:
  virtual ~InstancePort() = default;

  virtual SessionMutex createSessionMutex(const std::string& name) = 0;
  // One try, answered within `limit`: the running instance's top-level window with this
  // class and title.
  virtual std::optional<InstanceWindow> findInstanceWindow(const std::string& className, const std::string& title,
                                                           time::Duration limit) = 0;
  // Shows it with the restore command and brings it to the foreground; false when that did
  // not happen within `limit`.
  virtual bool restoreAndForeground(const InstanceWindow& window, time::Duration limit) = 0;
  // Hands this start's launch arguments (its deep link among them) to that window's process;
  // false when it was not taken within `limit`.
  virtual bool forwardLinks(const InstanceWindow& window, const std::vector<std::string>& arguments,
                            time::Duration limit) = 0;

  // The first instance's side: answers finds for windows of `windows`, restores and raises
  // them, and passes forwarded arguments to `onLinks`. nullptr when it cannot serve.
  virtual std::unique_ptr<HandOverService> serveHandOver(WindowSystem& windows, toolkit::async::Executor& uiThread,
                                                         ForwardedLinksHandler onLinks) = 0;
};

// Linux: files in `runtimeDirectory` (the session runtime directory, runtime_dir.h):
// "<mutex name without its namespace>.lock" and "KorvelVPNDesktop.sock".
std::unique_ptr<InstancePort> makeLinuxInstancePort(std::filesystem::path runtimeDirectory);
std::unique_ptr<InstancePort> makeSimInstancePort(sim::SimHost& host);

}  // namespace korvel::platform::win
