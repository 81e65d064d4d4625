#include "native/draxo/engine/policy_folder.h"

#include <cstdlib>
#include <filesystem>

namespace korvel::core::engine {
namespace {

std::optional<std::string> nonEmpty(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

PolicyFolder policyFolderFor(FolderConvention convention, const EnvironmentLookup& environment) {
  if (convention == FolderConvention::windows) {
    if (const auto local = nonEmpty(environment, "LOCALAPPDATA")) {
      return {(std::filesystem::path(*local) / "KorvelVPN" / "draxo-policy").string(), {}};
    }
    return {{}, "LOCALAPPDATA is not set"};
  }
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directories say.
  if (const auto state = nonEmpty(environment, "XDG_STATE_HOME"); state && state->front() == '/') {
    return {(std::filesystem::path(*state) / "korvelvpn" / "draxo-policy").string(), {}};
  }
  if (const auto home = nonEmpty(environment, "HOME")) {
    return {(std::filesystem::path(*home) / ".local" / "state" / "korvelvpn" / "draxo-policy").string(), {}};
  }
  return {{}, "neither XDG_STATE_HOME nor HOME is set"};
}

std::optional<std::string> environmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korvel::core::engine
