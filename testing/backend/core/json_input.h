#pragma once

// JSON that reaches the test backend from outside its code: fixture files and request
// bodies, each bounded in size and read with the strict reader (a key given twice, deep
// nesting and invalid UTF-8 are refused).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::testing::backend {

inline constexpr std::size_t kMaxFixtureBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxRequestBodyBytes = 1024 * 1024;

// Throws BackendError when the file cannot be read, is too large or is not JSON.
json::Json readJsonFile(const std::filesystem::path& path);
// A request body that is a JSON object within the bound; none otherwise.
std::optional<json::Json> readJsonBody(std::string_view body);
// The compact text of a value.
std::string compactJson(const json::Json& value);

}  // namespace korvel::testing::backend
