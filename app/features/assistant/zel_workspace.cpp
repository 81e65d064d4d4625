#include "app/features/assistant/zel_workspace.h"

namespace korvel::app {

ZelController& zelController() { return ZelController::instance(); }

const std::shared_ptr<ZelRouteObserver>& zelRouteObserver() {
  static const auto* observer = new std::shared_ptr<ZelRouteObserver>(std::make_shared<ZelRouteObserver>(
      [](std::string screen) { zelController().autoConfirmDeviceActions({.openedScreen = std::move(screen)}); }));
  return *observer;
}

}  // namespace korvel::app
