#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

// Where a cache file lives: the application-support folder followed by "/" and the name,
// or nothing in memory-only mode or when the folder cannot be determined (the folder
// function throws or gives an empty text).
std::optional<std::string> cacheFileLocation(bool memoryOnly, const std::function<std::string()>& folder,
                                             std::string_view name);

}  // namespace korvel::app
