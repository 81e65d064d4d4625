#include "app/utils/navigation/macos_cli_control_server.h"

#include <set>
#include <vector>

namespace korvel::app {

namespace {

struct ServerState {
  std::shared_ptr<void> server;
  std::set<std::shared_ptr<CliControlConnection>> connections;
};

ServerState& state() {
  static auto* s = new ServerState();  // process-wide, never freed
  return *s;
}

}  // namespace

void MacosCliControlServer::stop() {
  ServerState& s = state();
  s.server.reset();
  // Taken out first, so a connection that reports back while closing finds an empty set.
  const std::set<std::shared_ptr<CliControlConnection>> open = std::move(s.connections);
  s.connections.clear();
  for (const auto& connection : open) connection->close();
}

bool MacosCliControlServer::hasServer() { return state().server != nullptr; }
std::size_t MacosCliControlServer::openConnections() { return state().connections.size(); }

void MacosCliControlServer::track(std::shared_ptr<CliControlConnection> connection) {
  if (connection) state().connections.insert(std::move(connection));
}

}  // namespace korvel::app
