/*
 * Starts from the default tool paths and lets each environment variable replace its own.
 */
#include "platform/win/tools/linux/tool_paths.h"

#include <cstdlib>

namespace korvel::platform::win::tools {

namespace {

void override(std::string& path, const char* variable) {
  // A variable set to an empty text counts as unset, so the default stays.
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') path = value;
}

}  // namespace

ToolPaths ToolPaths::fromEnvironment() {
  ToolPaths paths;
  override(paths.ip, "KORVEL_IP_PROGRAM");
  override(paths.wg, "KORVEL_WG_PROGRAM");
  override(paths.wireguardGo, "KORVEL_WIREGUARD_GO_PROGRAM");
  override(paths.openvpn, "KORVEL_OPENVPN_PROGRAM");
  return paths;
}

}  // namespace korvel::platform::win::tools
