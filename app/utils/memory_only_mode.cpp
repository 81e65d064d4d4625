#include "app/utils/memory_only_mode.h"

#include <cstdlib>
#include <string_view>

namespace korvel::app {

bool memoryOnlyModeFromEnvironment() {
  const char* value = std::getenv(kMemoryOnlyVariable);
  return value != nullptr && std::string_view(value) == "true";
}

}  // namespace korvel::app
