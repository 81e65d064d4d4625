#pragma once

// QtScreenInformation: the screens Qt's platform reports (QGuiApplication::screens()); on
// the offscreen platform that is one virtual screen. Needs a QGuiApplication.

#include "platform/plugins/screen/screen_information.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class QtScreenInformation final : public ScreenInformation {
 public:
  explicit QtScreenInformation(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<std::vector<ScreenInfo>> screens() override;
  toolkit::async::Future<std::optional<ScreenInfo>> primaryScreen() override;

  // What screens() answers, now.
  static std::vector<ScreenInfo> currentScreens();

 private:
  toolkit::async::Executor& _executor;
};

}  // namespace korvel::plugins
