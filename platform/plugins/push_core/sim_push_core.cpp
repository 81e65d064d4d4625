/*
 * Keeps initialized apps in a list, unique by name.
 */
#include "platform/plugins/push_core/sim_push_core.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

toolkit::async::Future<void> SimPushCore::initializeApp(PushAppOptions options) {
  // A second "[DEFAULT]" with another projectId is dropped, yet its future completes like the
  // first.
  if (!isInitialized(options.name)) _apps.push_back(std::move(options));
  return answerWith(_executor);
}

bool SimPushCore::isInitialized(const std::string& name) const {
  for (const PushAppOptions& app : _apps) {
    if (app.name == name) return true;
  }
  return false;
}

}  // namespace korvel::plugins
