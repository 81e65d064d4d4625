#pragma once

// A Task Scheduler task as the scheduler keeps it: the definition a caller registers
// (registration info, principal, settings, triggers, actions) and the registered task's
// enabled flag and state.

#include <string>
#include <vector>

namespace korvel::platform::win {

enum class TaskLogonType { none, password, interactiveToken, serviceAccount };
enum class TaskRunLevel { leastPrivilege, highestAvailable };
enum class TaskInstancesPolicy { parallel, queue, ignoreNew, stopExisting };
enum class TaskState { unknown, disabled, queued, ready, running };

struct LogonTrigger {
  std::string userId;  // empty: any user
  std::string delay;   // ISO 8601 duration; empty: no delay

  friend bool operator==(const LogonTrigger&, const LogonTrigger&) = default;
};

struct ExecAction {
  std::string path;
  std::string arguments;

  friend bool operator==(const ExecAction&, const ExecAction&) = default;
};

struct TaskDefinition {
  std::string description;
  std::string principalUser;
  TaskLogonType logonType = TaskLogonType::none;
  TaskRunLevel runLevel = TaskRunLevel::leastPrivilege;
  std::vector<LogonTrigger> triggers;
  std::vector<ExecAction> actions;
  bool disallowStartIfOnBatteries = true;
  bool stopIfGoingOnBatteries = true;
  std::string executionTimeLimit = "PT72H";
  TaskInstancesPolicy multipleInstances = TaskInstancesPolicy::ignoreNew;
  bool settingsEnabled = true;

  friend bool operator==(const TaskDefinition&, const TaskDefinition&) = default;
};

struct RegisteredTask {
  std::string folder;  // "\" for the root folder
  std::string name;
  TaskDefinition definition;
  bool enabled = true;
  TaskState state = TaskState::ready;

  friend bool operator==(const RegisteredTask&, const RegisteredTask&) = default;
};

}  // namespace korvel::platform::win
