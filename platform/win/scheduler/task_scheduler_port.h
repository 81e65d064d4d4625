#pragma once

// The Task Scheduler, step by step as its service object offers it: connect to the local
// service, open a folder, get, delete and register tasks, and fill a new definition's
// trigger and action. Each step answers a TaskCode (the HRESULT outcomes callers tell apart).
//
//   auto tasks = makeSimTaskSchedulerPort(host);
//   tasks->connect();  tasks->openFolder("\\");
//   TaskDefinition def;  tasks->newDefinition(def);
//   tasks->addLogonTrigger(def, "DESKTOP\\alice");
//   tasks->addExecAction(def, exe, "--korvel-login");
//   tasks->registerTask("\\", name, def, TaskRegistration{});
//
// Linux has no Task Scheduler: the Linux program's port is the desktop's autostart entry
// (linux_autostart_scheduler.h).

#include <memory>
#include <optional>
#include <string>

#include "platform/win/scheduler/task_definition.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

// The Win32 results named here are those of the one table, platform/win/errors/win32_error.h.
enum class TaskCode {
  ok,
  failed,        // any other failure
  fileNotFound,  // the HRESULT of Win32Error::fileNotFound: the task does not exist
  pathNotFound,  // the HRESULT of Win32Error::pathNotFound: the folder does not exist
  accessDenied,  // the HRESULT of Win32Error::accessDenied
};

// How a definition is registered.
struct TaskRegistration {
  bool createOrUpdate = true;
  TaskLogonType logonType = TaskLogonType::interactiveToken;
  // No user, password or security descriptor is ever passed: the principal decides.
};

class TaskSchedulerPort {
 public:
  virtual ~TaskSchedulerPort() = default;

  // Connects to the local service (no computer, user, domain or password).
  virtual TaskCode connect() = 0;
  virtual TaskCode openFolder(const std::string& folder) = 0;
  virtual TaskCode getTask(const std::string& folder, const std::string& name, RegisteredTask& out) = 0;
  virtual TaskCode deleteTask(const std::string& folder, const std::string& name) = 0;
  // A new, empty definition with the scheduler's defaults.
  virtual TaskCode newDefinition(TaskDefinition& out) = 0;
  // Creates a logon trigger in `def` and sets its user (two steps; either may fail).
  virtual TaskCode addLogonTrigger(TaskDefinition& def, const std::string& userId) = 0;
  // Creates a program action in `def`, then sets its path, then its arguments.
  virtual TaskCode addExecAction(TaskDefinition& def, const std::string& path, const std::string& arguments) = 0;
  // Registers `def` as folder\name; the registered task is enabled and ready.
  virtual TaskCode registerTask(const std::string& folder, const std::string& name, const TaskDefinition& def,
                                const TaskRegistration& how) = 0;
};

// Over the host's SimTaskScheduler facet (sim_task_scheduler.h).
std::unique_ptr<TaskSchedulerPort> makeSimTaskSchedulerPort(sim::SimHost& host);
// A port that owns a task table of its own, empty at start.
std::unique_ptr<TaskSchedulerPort> makeInMemoryTaskSchedulerPort();

}  // namespace korvel::platform::win
