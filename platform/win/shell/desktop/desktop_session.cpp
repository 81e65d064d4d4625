#include "platform/win/shell/desktop/desktop_session.h"

#include <cstdlib>
#include <utility>

#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/win/shell/desktop/desktop_entry.h"

namespace korvel::platform::win {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The variable when it is set, absolute and not empty; else the fallback.
std::string absoluteOr(const DesktopVariable& variable, const std::string& name, std::string fallback) {
  std::optional<std::string> value = variable(name);
  if (value && isAbsolute(*value)) return withoutTrailingSlash(*value);
  return fallback;
}

std::vector<std::string> colonSeparated(const std::optional<std::string>& value) {
  std::vector<std::string> out;
  if (!value) return out;
  for (std::string_view element : text::split(*value, ':')) {
    if (!element.empty()) out.emplace_back(element);
  }
  return out;
}

// The value of one key of a settings file below the configuration folder, trimmed.
std::string settingOf(const std::string& configHome, const std::string& file, const std::string& group,
                      const std::string& key) {
  if (configHome.empty()) return {};
  const KeyFile settings = readKeyFile(configHome + "/" + file, kDesktopSettingsMaxBytes);
  const std::string* value = settings.value(group, key);
  return value == nullptr ? std::string() : std::string(text::trim(*value));
}

std::string currentIconTheme(const std::string& configHome) {
  std::string theme = settingOf(configHome, "gtk-3.0/settings.ini", "Settings", "gtk-icon-theme-name");
  if (theme.empty()) theme = settingOf(configHome, "kdeglobals", "Icons", "Theme");
  return theme;
}

}  // namespace

std::optional<std::string> processVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

DesktopVariable lookupIn(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

DesktopSession DesktopSession::fromVariables(const DesktopVariable& variable) {
  DesktopSession session;
  const std::optional<std::string> home = variable("HOME");
  session.home = home && isAbsolute(*home) ? withoutTrailingSlash(*home) : std::string();
  const std::string homeBased = session.home.empty() ? std::string() : session.home + "/.local/share";
  const std::string dataHome = absoluteOr(variable, "XDG_DATA_HOME", homeBased);
  if (!dataHome.empty()) session.dataFolders.push_back(dataHome);
  std::vector<std::string> dataDirs;
  for (const std::string& dir : colonSeparated(variable("XDG_DATA_DIRS"))) {
    if (isAbsolute(dir)) dataDirs.push_back(withoutTrailingSlash(dir));
  }
  if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};
  for (std::string& dir : dataDirs) session.dataFolders.push_back(std::move(dir));
  session.configHome =
      absoluteOr(variable, "XDG_CONFIG_HOME", session.home.empty() ? std::string() : session.home + "/.config");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = variable(name);
    if (value && !value->empty()) {
      session.locale = *value;
      break;
    }
  }
  session.searchPath = colonSeparated(variable("PATH"));
  session.currentDesktops = colonSeparated(variable("XDG_CURRENT_DESKTOP"));
  session.iconTheme = currentIconTheme(session.configHome);
  return session;
}

std::vector<std::string> DesktopSession::applicationFolders() const {
  std::vector<std::string> out;
  for (const std::string& folder : dataFolders) out.push_back(folder + "/applications");
  return out;
}

std::vector<std::string> DesktopSession::iconFolders() const {
  std::vector<std::string> out;
  if (!home.empty()) out.push_back(home + "/.icons");
  for (const std::string& folder : dataFolders) out.push_back(folder + "/icons");
  return out;
}

std::vector<std::string> DesktopSession::pixmapFolders() const {
  std::vector<std::string> out;
  for (const std::string& folder : dataFolders) out.push_back(folder + "/pixmaps");
  return out;
}

}  // namespace korvel::platform::win
