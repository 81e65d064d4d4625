#include "app/services/caches/cache_file_location.h"

namespace korvel::app {

std::optional<std::string> cacheFileLocation(bool memoryOnly, const std::function<std::string()>& folder,
                                             std::string_view name) {
  if (memoryOnly || !folder) return std::nullopt;
  std::string base;
  try {
    base = folder();
  } catch (...) {
    return std::nullopt;
  }
  if (base.empty()) return std::nullopt;
  return base + "/" + std::string(name);
}

}  // namespace korvel::app
