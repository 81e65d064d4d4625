#include "platform/win/scheduler/sim_task_scheduler.h"

#include <algorithm>

#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

SimTaskScheduler::Key SimTaskScheduler::keyOf(const std::string& folder, const std::string& name) {
  return {lowerPathText(folder), lowerPathText(name)};
}

void SimTaskScheduler::failStep(TaskStep step, TaskCode code) {
  std::lock_guard lock(_mutex);
  _failures[step] = code;
}

void SimTaskScheduler::clearFailures() {
  std::lock_guard lock(_mutex);
  _failures.clear();
}

std::vector<RegisteredTask> SimTaskScheduler::tasks() const {
  std::lock_guard lock(_mutex);
  std::vector<RegisteredTask> out;
  for (const auto& [key, task] : _tasks) {
    out.push_back(task);
  }
  return out;
}

std::optional<RegisteredTask> SimTaskScheduler::find(const std::string& folder, const std::string& name) const {
  std::lock_guard lock(_mutex);
  if (auto it = _tasks.find(keyOf(folder, name)); it != _tasks.end()) {
    return it->second;
  }
  return std::nullopt;
}

void SimTaskScheduler::put(RegisteredTask task) {
  std::lock_guard lock(_mutex);
  auto key = keyOf(task.folder, task.name);
  _tasks[key] = std::move(task);
}

bool SimTaskScheduler::setEnabled(const std::string& folder, const std::string& name, bool enabled) {
  std::lock_guard lock(_mutex);
  auto it = _tasks.find(keyOf(folder, name));
  if (it == _tasks.end()) {
    return false;
  }
  it->second.enabled = enabled;
  it->second.state = enabled ? TaskState::ready : TaskState::disabled;
  return true;
}

void SimTaskScheduler::addFolder(const std::string& folder) {
  std::lock_guard lock(_mutex);
  _folders.push_back(lowerPathText(folder));
}

int SimTaskScheduler::registrations() const {
  std::lock_guard lock(_mutex);
  return _registrations;
}

TaskCode SimTaskScheduler::step(TaskStep step) const {
  std::lock_guard lock(_mutex);
  auto it = _failures.find(step);
  return it == _failures.end() ? TaskCode::ok : it->second;
}

TaskCode SimTaskScheduler::openFolder(const std::string& folder) const {
  if (auto code = step(TaskStep::openFolder); code != TaskCode::ok) {
    return code;
  }
  std::lock_guard lock(_mutex);
  return std::find(_folders.begin(), _folders.end(), lowerPathText(folder)) != _folders.end() ? TaskCode::ok
                                                                                        : TaskCode::pathNotFound;
}

TaskCode SimTaskScheduler::get(const std::string& folder, const std::string& name, RegisteredTask& out) const {
  if (auto code = step(TaskStep::getTask); code != TaskCode::ok) {
    return code;
  }
  auto found = find(folder, name);
  if (!found) {
    return TaskCode::fileNotFound;
  }
  out = std::move(*found);
  return TaskCode::ok;
}

TaskCode SimTaskScheduler::remove(const std::string& folder, const std::string& name) {
  if (auto code = step(TaskStep::deleteTask); code != TaskCode::ok) {
    return code;
  }
  std::lock_guard lock(_mutex);
  return _tasks.erase(keyOf(folder, name)) > 0 ? TaskCode::ok : TaskCode::fileNotFound;
}

TaskCode SimTaskScheduler::registerTask(const std::string& folder, const std::string& name,
                                        const TaskDefinition& def, const TaskRegistration& how) {
  if (auto code = step(TaskStep::registerTask); code != TaskCode::ok) {
    return code;
  }
  std::lock_guard lock(_mutex);
  auto key = keyOf(folder, name);
  auto it = _tasks.find(key);
  if (it != _tasks.end() && !how.createOrUpdate) {
    return TaskCode::failed;
  }
  RegisteredTask task{folder, name, def, true, TaskState::ready};
  task.definition.logonType = how.logonType;
  _tasks[key] = std::move(task);
  ++_registrations;
  return TaskCode::ok;
}

}  // namespace sim

namespace {

class SimTaskSchedulerPort : public TaskSchedulerPort {
 public:
  explicit SimTaskSchedulerPort(sim::SimTaskScheduler& table) : _table(table) {}

  TaskCode connect() override { return _table.step(sim::TaskStep::connect); }
  TaskCode openFolder(const std::string& folder) override { return _table.openFolder(folder); }
  TaskCode getTask(const std::string& folder, const std::string& name, RegisteredTask& out) override {
    return _table.get(folder, name, out);
  }
  TaskCode deleteTask(const std::string& folder, const std::string& name) override {
    return _table.remove(folder, name);
  }
  TaskCode newDefinition(TaskDefinition& out) override {
    if (auto code = _table.step(sim::TaskStep::newDefinition); code != TaskCode::ok) {
      return code;
    }
    out = TaskDefinition{};
    return TaskCode::ok;
  }
  TaskCode addLogonTrigger(TaskDefinition& def, const std::string& userId) override {
    if (auto code = _table.step(sim::TaskStep::createTrigger); code != TaskCode::ok) {
      return code;
    }
    def.triggers.push_back(LogonTrigger{});
    if (auto code = _table.step(sim::TaskStep::setTriggerUser); code != TaskCode::ok) {
      return code;
    }
    def.triggers.back().userId = userId;
    return TaskCode::ok;
  }
  TaskCode addExecAction(TaskDefinition& def, const std::string& path, const std::string& arguments) override {
    if (auto code = _table.step(sim::TaskStep::createAction); code != TaskCode::ok) {
      return code;
    }
    def.actions.push_back(ExecAction{});
    if (auto code = _table.step(sim::TaskStep::setActionPath); code != TaskCode::ok) {
      return code;
    }
    def.actions.back().path = path;
    if (auto code = _table.step(sim::TaskStep::setActionArguments); code != TaskCode::ok) {
      return code;
    }
    def.actions.back().arguments = arguments;
    return TaskCode::ok;
  }
  TaskCode registerTask(const std::string& folder, const std::string& name, const TaskDefinition& def,
                        const TaskRegistration& how) override {
    return _table.registerTask(folder, name, def, how);
  }

 private:
  sim::SimTaskScheduler& _table;
};

// The Linux program's port: the table is its own (held in a base so that it is made first).
struct OwnedTaskTable {
  sim::SimTaskScheduler table;
};

class OwningTaskSchedulerPort final : private OwnedTaskTable, public SimTaskSchedulerPort {
 public:
  OwningTaskSchedulerPort() : SimTaskSchedulerPort(table) {}
};

}  // namespace

namespace sim {
std::unique_ptr<TaskSchedulerPort> makeTaskSchedulerPortOver(SimTaskScheduler& table) {
  return std::make_unique<SimTaskSchedulerPort>(table);
}
}  // namespace sim

std::unique_ptr<TaskSchedulerPort> makeSimTaskSchedulerPort(sim::SimHost& host) {
  return sim::makeTaskSchedulerPortOver(host.facet<sim::SimTaskScheduler>());
}

std::unique_ptr<TaskSchedulerPort> makeInMemoryTaskSchedulerPort() {
  return std::make_unique<OwningTaskSchedulerPort>();
}

}  // namespace korvel::platform::win
