#include "app/main/app_support_folder.h"

#include <cstdlib>

#include "app/services/startup/support_folder.h"
#include "app/utils/file_system.h"

namespace korvel::app {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::string appSupportFolder() {
  if (std::string direct = variable(kAppSupportDirVariable); !direct.empty()) return direct;
  std::string roaming = variable("XDG_CONFIG_HOME");
  if (roaming.empty()) {
    const std::string home = variable("HOME");
    if (home.empty()) throw FileSystemException("look up", "application support", "no home folder");
    roaming = joinPath(home, ".config");
  }
  return applicationSupportPath(roaming, "", kProductFolder, kProductFolder);
}

}  // namespace korvel::app
