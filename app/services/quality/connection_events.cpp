#include "app/services/quality/connection_events.h"

#include "lib/log/log.h"

namespace korvel::app {

namespace {
bool& hooksInstalled() {
  static bool installed = false;
  return installed;
}
}  // namespace

void ConnectionEvents::installErrorHooks() { hooksInstalled() = true; }

bool ConnectionEvents::errorHooksInstalled() { return hooksInstalled(); }

void ConnectionEvents::appError(const std::string& error, const std::string& place, const std::string& code,
                                const std::optional<std::string>& stack) {
  (void)stack;
  log::debug("connection_events", "app_error place=" + place + " code=" + code + " error=" + error);
}

toolkit::async::Future<void> ConnectionEvents::connectAttempt(ConnectAttemptEvent event) {
  if ((event.isCurrent && !event.isCurrent()) || (event.stillThisAttempt && !event.stillThisAttempt())) {
    return toolkit::async::makeReadyFuture();
  }
  std::string line = std::string(event.success ? "connected" : "connect_failed") + " service_id=" + event.serviceId +
                     " attempt_id=" + event.attemptId + " protocol=" + event.protocol +
                     " port=" + std::to_string(event.port) + " reason=" + event.reason;
  if (event.detail) line += " detail=" + *event.detail;
  if (event.company) line += " organization_id=" + event.company->organizationId;
  log::debug("connection_events", line);
  return toolkit::async::makeReadyFuture();
}

void ConnectionEvents::disconnected(const std::string& protocol, const std::optional<std::string>& serviceId,
                                    const std::string& source, bool split) {
  std::string line = "disconnected source=" + source + " service_id=" + serviceId.value_or("") + " protocol=" + protocol;
  if (split) line += " split=true";
  log::debug("connection_events", line);
}

void ConnectionEvents::tunnelDown(const std::string& protocol, const std::string& serviceId,
                                  const std::string& reason) {
  // The reason is the line's last field; it stays on its line.
  std::string oneLine = reason;
  for (char& c : oneLine) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  log::debug("connection_events",
             "tunnel_down service_id=" + serviceId + " protocol=" + protocol + " reason=" + oneLine);
}

void ConnectionEvents::tunnelRestored(const std::string& protocol, const std::string& serviceId) {
  log::debug("connection_events", "tunnel_restored service_id=" + serviceId + " protocol=" + protocol);
}

}  // namespace korvel::app
