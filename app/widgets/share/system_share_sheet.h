#pragma once

// SystemShareSheet: the app's one road to the system share sheet (the engine's sharing
// plugin). The app's start installs where the plugin comes from; tests install their own.
// Without a plugin a share answers `unavailable`.
//
//   SystemShareSheet::setSource([registry] { return registry->get<plugins::Sharing>(); });
//   plugins::ShareResult r = co_await SystemShareSheet::share({.text = message, .subject = title});
//   SystemShareSheet::resultName(r) == "success"

#include <functional>
#include <memory>
#include <string>

#include "platform/plugins/sharing/sharing.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class SystemShareSheet {
 public:
  using Source = std::function<std::shared_ptr<plugins::Sharing>()>;

  static void setSource(Source source);
  static toolkit::async::Future<plugins::ShareResult> share(plugins::ShareRequest request);
  // "success", "dismissed", "unavailable": the names the sharing events record.
  static std::string resultName(plugins::ShareResult result);
};

}  // namespace korvel::app
