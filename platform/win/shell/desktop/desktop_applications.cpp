#include "platform/win/shell/desktop/desktop_applications.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "lib/text/trim.h"
#include "lib/files/bounded_read.h"
#include "platform/win/shell/desktop/desktop_entry.h"

namespace korvel::platform::win {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryGroup = "Desktop Entry";

bool isExecutableFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool sharesAny(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a) {
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  }
  return false;
}

// "NAME=value" as env takes it before the program.
bool isAssignment(const std::string& word) {
  const std::size_t equals = word.find('=');
  return equals != std::string::npos && equals > 0 && word.find('/') > equals;
}

// The program of an Exec command: its first word, or the first word after an env wrapper's
// options and assignments.
std::optional<std::string> programWord(const std::vector<std::string>& arguments) {
  std::size_t i = 0;
  const std::string& first = arguments.front();
  if (first == "env" || first.ends_with("/env")) {
    i = 1;
    while (i < arguments.size() && (isAssignment(arguments[i]) || arguments[i].starts_with("-"))) ++i;
    if (i == arguments.size()) return std::nullopt;
  }
  return arguments[i];
}

// The desktop file ids of one applications folder: file path -> id, by id.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return out;
  int visited = 0;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error || ++visited > kMaxApplicationFolderEntries) break;
    const fs::path& path = it->path();
    if (path.extension() != ".desktop") continue;
    std::error_code kind;
    if (!fs::is_regular_file(path, kind)) continue;
    std::string id = fs::relative(path, folder, kind).generic_string();
    if (kind || id.empty()) continue;
    std::replace(id.begin(), id.end(), '/', '-');
    out.emplace_back(path.string(), std::move(id));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

}  // namespace

std::optional<std::string> resolveProgram(const std::string& name, const std::vector<std::string>& searchPath) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (name.front() != '/' || !isExecutableFile(name)) return std::nullopt;
    return name;
  }
  for (const std::string& folder : searchPath) {
    if (folder.empty() || folder.front() != '/') continue;  // a relative search folder is never used
    std::string candidate = folder.back() == '/' ? folder + name : folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<DesktopApplication> readDesktopApplication(std::string_view text, const std::string& id,
                                                         const DesktopSession& session) {
  const KeyFile file = parseKeyFile(text);
  const std::string* type = file.value(kEntryGroup, "Type");
  if (type == nullptr || text::trim(*type) != "Application") return std::nullopt;
  if (file.boolean(kEntryGroup, "NoDisplay") || file.boolean(kEntryGroup, "Hidden")) return std::nullopt;
  if (const std::string* only = file.value(kEntryGroup, "OnlyShowIn")) {
    if (!sharesAny(listValue(*only), session.currentDesktops)) return std::nullopt;
  }
  if (const std::string* notIn = file.value(kEntryGroup, "NotShowIn")) {
    if (sharesAny(listValue(*notIn), session.currentDesktops)) return std::nullopt;
  }
  if (const std::string* tryExec = file.value(kEntryGroup, "TryExec")) {
    const std::string program = unescapeDesktopString(text::trim(*tryExec));
    if (!program.empty() && !resolveProgram(program, session.searchPath)) return std::nullopt;
  }
  const std::string* exec = file.value(kEntryGroup, "Exec");
  if (exec == nullptr) return std::nullopt;
  const std::optional<std::vector<std::string>> arguments = execArguments(*exec);
  if (!arguments) return std::nullopt;
  const std::optional<std::string> word = programWord(*arguments);
  if (!word) return std::nullopt;
  std::optional<std::string> program = resolveProgram(*word, session.searchPath);
  if (!program) return std::nullopt;
  std::optional<std::string> name = localizedValue(file, kEntryGroup, "Name", session.locale);
  if (!name || text::isBlank(*name)) return std::nullopt;
  DesktopApplication app;
  app.id = id;
  app.program = std::move(*program);
  app.label = std::string(text::trim(*name));
  if (const std::string* icon = file.value(kEntryGroup, "Icon")) app.icon = unescapeDesktopString(text::trim(*icon));
  return app;
}

std::vector<DesktopApplication> listDesktopApplications(const DesktopSession& session) {
  std::vector<DesktopApplication> out;
  std::set<std::string> seenIds;
  for (const std::string& folder : session.applicationFolders()) {
    for (const auto& [path, id] : entriesOf(folder)) {
      // The first folder that has an id decides it, also when its entry is left out (a
      // Hidden entry of the user's folder removes the system's).
      if (!seenIds.insert(id).second) continue;
      std::error_code error;
      const fs::path target = fs::canonical(path, error);
      if (error) continue;
      const files::BoundedRead read = files::readFileBounded(target, kDesktopEntryMaxBytes);
      if (read.status != files::BoundedReadStatus::ok) continue;
      if (std::optional<DesktopApplication> app = readDesktopApplication(read.bytes, id, session)) {
        out.push_back(std::move(*app));
      }
    }
  }
  return out;
}

}  // namespace korvel::platform::win
