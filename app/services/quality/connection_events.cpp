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

}  // namespace korvel::app
