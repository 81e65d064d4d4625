#include "testing/control_client/control_socket_path.h"

#include <cstdlib>

#include "platform/win/pipe/pipe_port.h"

namespace korvel::testing {

std::filesystem::path defaultControlSocketPath() {
  if (const char* set = std::getenv("KORVEL_CONTROL_SOCKET"); set && *set) return set;
  return platform::win::defaultControlSocketPath();
}

}  // namespace korvel::testing
