// The slot of the controller's state: the program's wiring fills it once, a test fills it
// for its own lifetime.

#include "app/services/connection/connection_state.h"

#include <cstdio>
#include <cstdlib>

namespace korvel::app {

namespace {

ConnectionState*& slot() {
  static ConnectionState* installed = nullptr;
  return installed;
}

}  // namespace

ConnectionState* installConnectionState(ConnectionState* state) {
  ConnectionState* previous = slot();
  slot() = state;
  return previous;
}

ConnectionState* installedConnectionStateOrNull() { return slot(); }

ConnectionState& installedConnectionState() {
  ConnectionState* state = slot();
  if (state == nullptr) {
    std::fputs(
        "MyVPN::state(): no connection state is installed; the program's wiring installs it, a test "
        "installs its own with ScopedConnectionState\n",
        stderr);
    std::abort();
  }
  return *state;
}

}  // namespace korvel::app
