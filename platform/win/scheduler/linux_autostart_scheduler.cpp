#include "platform/win/scheduler/linux_autostart_scheduler.h"

#include <filesystem>
#include <system_error>

#include "lib/files/durable_replace.h"
#include "lib/log/log.h"
#include "lib/text/split.h"
#include "platform/win/shell/desktop/desktop_entry.h"

namespace korvel::platform::win {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRootFolder = "\\";
constexpr const char* kGroup = "Desktop Entry";
constexpr const char* kTaskKey = "X-KorvelVPN-Task";
constexpr fs::perms kEntryMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

class LinuxAutostartSchedulerPort final : public TaskSchedulerPort {
 public:
  explicit LinuxAutostartSchedulerPort(DesktopVariable variable) : _variable(std::move(variable)) {}

  TaskCode connect() override { return entryPath().empty() ? TaskCode::failed : TaskCode::ok; }
  TaskCode openFolder(const std::string& folder) override {
    return folder == kRootFolder ? TaskCode::ok : TaskCode::pathNotFound;
  }

  TaskCode getTask(const std::string& folder, const std::string& name, RegisteredTask& out) override {
    if (folder != kRootFolder) return TaskCode::pathNotFound;
    const std::string path = entryPath();
    std::error_code error;
    if (path.empty() || !fs::exists(path, error)) return TaskCode::fileNotFound;
    const KeyFile entry = readKeyFile(path, kDesktopEntryMaxBytes);
    const std::string* task = entry.value(kGroup, kTaskKey);
    const std::string* exec = entry.value(kGroup, "Exec");
    if (task == nullptr || unescapeDesktopString(*task) != name || exec == nullptr) return TaskCode::fileNotFound;
    const auto argv = execArguments(*exec);
    if (!argv) return TaskCode::fileNotFound;
    ExecAction action{.path = argv->front(), .arguments = {}};
    for (std::size_t i = 1; i < argv->size(); ++i) {
      if (i > 1) action.arguments += ' ';
      action.arguments += (*argv)[i];
    }
    const std::string* enabledKey = entry.value(kGroup, "X-GNOME-Autostart-enabled");
    const bool enabled = !entry.boolean(kGroup, "Hidden") && (enabledKey == nullptr || *enabledKey != "false");
    out = RegisteredTask{.folder = kRootFolder, .name = name, .definition = {}, .enabled = enabled,
                         .state = enabled ? TaskState::ready : TaskState::disabled};
    if (const std::string* comment = entry.value(kGroup, "Comment")) {
      out.definition.description = unescapeDesktopString(*comment);
    }
    out.definition.triggers.push_back(LogonTrigger{});
    out.definition.actions.push_back(std::move(action));
    return TaskCode::ok;
  }

  TaskCode deleteTask(const std::string& folder, const std::string& name) override {
    RegisteredTask existing;
    if (const auto found = getTask(folder, name, existing); found != TaskCode::ok) return found;
    std::error_code error;
    fs::remove(entryPath(), error);
    if (!error) return TaskCode::ok;
    return error == std::errc::permission_denied ? TaskCode::accessDenied : TaskCode::failed;
  }

  TaskCode newDefinition(TaskDefinition& out) override {
    out = TaskDefinition{};
    return TaskCode::ok;
  }
  TaskCode addLogonTrigger(TaskDefinition& def, const std::string& userId) override {
    def.triggers.push_back(LogonTrigger{.userId = userId, .delay = {}});
    return TaskCode::ok;
  }
  TaskCode addExecAction(TaskDefinition& def, const std::string& path, const std::string& arguments) override {
    def.actions.push_back(ExecAction{.path = path, .arguments = arguments});
    return TaskCode::ok;
  }

  TaskCode registerTask(const std::string& folder, const std::string& name, const TaskDefinition& def,
                        const TaskRegistration&) override {
    if (folder != kRootFolder) return TaskCode::pathNotFound;
    if (def.actions.empty() || def.actions.front().path.empty()) return TaskCode::failed;
    const std::string path = entryPath();
    if (path.empty()) return TaskCode::failed;
    std::vector<std::string> argv{def.actions.front().path};
    for (const auto word : text::split(def.actions.front().arguments, ' ')) {
      if (!word.empty()) argv.emplace_back(word);
    }
    const std::string entry = std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=KorvelVPN\n" +
                             "Comment=" + escapeDesktopString(def.description) + "\n" + "Exec=" + execValue(argv) +
                             "\n" + "Terminal=false\n" + "X-GNOME-Autostart-enabled=true\n" + kTaskKey + "=" +
                             escapeDesktopString(name) + "\n";
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (!error) error = files::replaceFile(path, entry, {.mode = kEntryMode, .temporary = {}});
    if (!error) return TaskCode::ok;
    log::error("login", "the autostart entry could not be written: " + error.message());
    return error == std::errc::permission_denied ? TaskCode::accessDenied : TaskCode::failed;
  }

 private:
  std::string entryPath() const {
    const DesktopSession session = DesktopSession::fromVariables(_variable);
    if (session.configHome.empty()) return {};
    return session.configHome + "/autostart/" + kAutostartEntryName;
  }

  DesktopVariable _variable;
};

}  // namespace

std::unique_ptr<TaskSchedulerPort> makeLinuxAutostartSchedulerPort(DesktopVariable variable) {
  return std::make_unique<LinuxAutostartSchedulerPort>(std::move(variable));
}

}  // namespace korvel::platform::win
