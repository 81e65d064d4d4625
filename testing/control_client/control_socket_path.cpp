#include "testing/control_client/control_socket_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace korvel::testing {

std::filesystem::path defaultControlSocketPath() {
  if (const char* set = std::getenv("KORVEL_CONTROL_SOCKET"); set && *set) return set;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::filesystem::path(runtime) / "KorvelVPN.sock";
  }
  return std::filesystem::path("/tmp") / ("korvelvpn-" + std::to_string(::getuid())) / "KorvelVPN.sock";
}

}  // namespace korvel::testing
