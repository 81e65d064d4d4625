#pragma once

// SimTaskScheduler: the simulated Task Scheduler, a facet of the shared SimHost: a table of
// registered tasks (full definitions) keyed by folder and name (compared case-insensitively,
// as the scheduler does), and failures injected per step.
//
//   auto& table = host.facet<SimTaskScheduler>();
//   table.failStep(TaskStep::registerTask, TaskCode::accessDenied);   // until cleared
//   table.setEnabled("\\", name, false);                               // the user disables it

#include <map>
#include <mutex>
#include <vector>

#include "platform/win/scheduler/task_scheduler_port.h"

namespace korvel::platform::win::sim {

enum class TaskStep {
  connect,
  openFolder,
  getTask,
  deleteTask,
  newDefinition,
  createTrigger,
  setTriggerUser,
  createAction,
  setActionPath,
  setActionArguments,
  registerTask,
};

class SimTaskScheduler {
 public:
  SimTaskScheduler() = default;
  explicit SimTaskScheduler(SimHost&) {}

  // Every call of `step` answers `code` until clearFailures().
  void failStep(TaskStep step, TaskCode code);
  void clearFailures();

  std::vector<RegisteredTask> tasks() const;
  std::optional<RegisteredTask> find(const std::string& folder, const std::string& name) const;
  // Puts a task straight into the table (what another program or an earlier run left).
  void put(RegisteredTask task);
  // The user enabling or disabling the task in the scheduler's window.
  bool setEnabled(const std::string& folder, const std::string& name, bool enabled);
  // Folders other than the root, which always exists.
  void addFolder(const std::string& folder);
  int registrations() const;

  // The port's steps.
  TaskCode step(TaskStep step) const;
  TaskCode openFolder(const std::string& folder) const;
  TaskCode get(const std::string& folder, const std::string& name, RegisteredTask& out) const;
  TaskCode remove(const std::string& folder, const std::string& name);
  TaskCode registerTask(const std::string& folder, const std::string& name, const TaskDefinition& def,
                        const TaskRegistration& how);

 private:
  using Key = std::pair<std::string, std::string>;
  static Key keyOf(const std::string& folder, const std::string& name);

  mutable std::mutex _mutex;
  std::map<TaskStep, TaskCode> _failures;
  std::map<Key, RegisteredTask> _tasks;
  std::vector<std::string> _folders{"\\"};
  int _registrations = 0;
};

// A port over a SimTaskScheduler (the facet, or any other table the caller keeps alive).
std::unique_ptr<TaskSchedulerPort> makeTaskSchedulerPortOver(SimTaskScheduler& table);

}  // namespace korvel::platform::win::sim
