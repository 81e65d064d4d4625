#include "windows/host/login/login_task.h"

#include "lib/text/utf16.h"
#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace win = platform::win;

namespace {

// The account names' buffers hold 256 characters, terminator included.
constexpr std::size_t kAccountNameChars = 256;

std::string taskUserOf(const win::IdentityPort& identity, const std::string& sid) {
  auto account = identity.lookupAccount(sid);
  if (!account || account->name.empty() || text::utf16Length(account->name) >= kAccountNameChars ||
      text::utf16Length(account->domain) >= kAccountNameChars) {
    return sid;
  }
  return account->domain.empty() ? account->name : account->domain + "\\" + account->name;
}

// Connects and opens the root folder; false when either fails.
bool openRootFolder(win::TaskSchedulerPort& scheduler) {
  return scheduler.connect() == win::TaskCode::ok && scheduler.openFolder(kLoginTaskFolder) == win::TaskCode::ok;
}

std::string withoutSurroundingQuotes(std::string path) {
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    return path.substr(1, path.size() - 2);
  }
  return path;
}

LoginTaskUpdate registerLoginTask(win::TaskSchedulerPort& scheduler, const LoginTaskIdentity& task) {
  win::TaskDefinition definition;
  if (scheduler.newDefinition(definition) != win::TaskCode::ok) {
    return LoginTaskUpdate::failed;
  }
  definition.description = kLoginTaskDescription;
  definition.principalUser = task.taskUser;
  definition.logonType = win::TaskLogonType::interactiveToken;
  definition.runLevel = win::TaskRunLevel::highestAvailable;
  definition.disallowStartIfOnBatteries = false;
  definition.stopIfGoingOnBatteries = false;
  definition.executionTimeLimit = "PT0S";
  definition.multipleInstances = win::TaskInstancesPolicy::ignoreNew;
  if (scheduler.addLogonTrigger(definition, task.taskUser) != win::TaskCode::ok ||
      scheduler.addExecAction(definition, task.executablePath, kLoginTaskArgument) != win::TaskCode::ok) {
    return LoginTaskUpdate::failed;
  }
  // Registration is the last step, so a failure above leaves no partial task behind.
  const win::TaskRegistration how{.createOrUpdate = true, .logonType = win::TaskLogonType::interactiveToken};
  return scheduler.registerTask(kLoginTaskFolder, task.taskName, definition, how) == win::TaskCode::ok
             ? LoginTaskUpdate::done
             : LoginTaskUpdate::failed;
}

}  // namespace

std::optional<LoginTaskIdentity> ReadLoginTaskIdentity(const win::IdentityPort& identity) {
  auto executable = identity.executablePath();
  if (!executable || executable->empty()) {
    return std::nullopt;
  }
  // A path that is not UTF-8 has no Windows form.
  const std::optional<std::u16string> wide = text::utf16FromUtf8(*executable);
  if (!wide || wide->size() > kMaxExecutablePathChars) {
    return std::nullopt;
  }
  auto sid = identity.userSid();
  if (!sid || sid->empty()) {
    return std::nullopt;
  }
  return LoginTaskIdentity{kLoginTaskNamePrefix + *sid, taskUserOf(identity, *sid), *executable};
}

bool IsLoginTaskEnabled(win::TaskSchedulerPort& scheduler, const win::IdentityPort& identity) {
  auto task = ReadLoginTaskIdentity(identity);
  if (!task || !openRootFolder(scheduler)) {
    return false;
  }
  win::RegisteredTask registered;
  if (scheduler.getTask(kLoginTaskFolder, task->taskName, registered) != win::TaskCode::ok) {
    return false;
  }
  if (!registered.enabled || registered.state == win::TaskState::disabled || registered.definition.actions.empty()) {
    return false;
  }
  return win::pathTextEqualsIgnoringCase(withoutSurroundingQuotes(registered.definition.actions.front().path),
                                         task->executablePath);
}

LoginTaskUpdate SetLoginTaskEnabled(win::TaskSchedulerPort& scheduler, const win::IdentityPort& identity,
                                    win::FilePort& files, bool enable) {
  auto task = ReadLoginTaskIdentity(identity);
  if (!task) {
    return LoginTaskUpdate::failed;
  }
  // The task would start whatever sits at this path, elevated, at every sign-in.
  if (enable && files.isWritableByNonAdministrators(win::parentFolder(task->executablePath))) {
    return LoginTaskUpdate::unsafeExecutableLocation;
  }
  if (!openRootFolder(scheduler)) {
    return LoginTaskUpdate::failed;
  }
  if (!enable) {
    auto code = scheduler.deleteTask(kLoginTaskFolder, task->taskName);
    return code == win::TaskCode::ok || code == win::TaskCode::fileNotFound || code == win::TaskCode::pathNotFound
               ? LoginTaskUpdate::done
               : LoginTaskUpdate::failed;
  }
  return registerLoginTask(scheduler, *task);
}

}  // namespace korvel::runner
