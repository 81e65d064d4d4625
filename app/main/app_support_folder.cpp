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

std::string appCacheFolder() {
  std::string cache = variable("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = variable("HOME");
    if (home.empty()) throw FileSystemException("look up", "application cache", "no home folder");
    cache = joinPath(home, ".cache");
  }
  return joinPath(cache, kProductFolder);
}

}  // namespace korvel::app
