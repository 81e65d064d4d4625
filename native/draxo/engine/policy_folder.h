#pragma once

// Where the per-network mode policy files of the hybrid pool live, by the convention of the
// system the core runs on: on Windows below the local application data folder
// (LOCALAPPDATA\KorvelVPN\draxo-policy); elsewhere in the user's state folder of the XDG
// base directories ($XDG_STATE_HOME/korvelvpn/draxo-policy, by default below
// ~/.local/state).
//
//   PolicyFolder folder = policyFolderFor(kHostFolderConvention, environmentVariable);
//   if (folder.path.empty()) log(folder.missing);

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::core::engine {

enum class FolderConvention { windows, xdg };

#ifdef _WIN32
inline constexpr FolderConvention kHostFolderConvention = FolderConvention::windows;
#else
inline constexpr FolderConvention kHostFolderConvention = FolderConvention::xdg;
#endif

// An environment variable's value; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

struct PolicyFolder {
  std::string path;     // empty when the convention finds no place
  std::string missing;  // why, when it finds none
};

// Windows: LOCALAPPDATA when not empty. XDG: XDG_STATE_HOME when it is an absolute path,
// else HOME when not empty, with ".local/state" below it.
PolicyFolder policyFolderFor(FolderConvention convention, const EnvironmentLookup& environment);

// The process environment's values.
std::optional<std::string> environmentVariable(std::string_view name);

}  // namespace korvel::core::engine
