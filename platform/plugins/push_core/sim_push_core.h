#pragma once

// SimPushCore: there is no push service on Linux; it records the apps initialised and
// answers as if each initialisation succeeded.

#include "platform/plugins/push_core/push_core.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimPushCore final : public PushCore {
 public:
  explicit SimPushCore(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<void> initializeApp(PushAppOptions options) override;
  bool isInitialized(const std::string& name) const override;
  std::vector<PushAppOptions> apps() const override { return _apps; }

 private:
  toolkit::async::Executor& _executor;
  std::vector<PushAppOptions> _apps;
};

}  // namespace korvel::plugins
