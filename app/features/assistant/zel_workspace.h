#pragma once

// The assistant's hold on the application frame: the application's root navigator key
// (rootNavigatorKey, by the assistant's name), the route observer that tells the assistant which screen is on top, and the workspace
// that hosts the assistant's panel around the root navigator's content.
//
//   Navigator::create({.key = zelNavigatorKey(), .observers = {zelRouteObserver(), ...}});
//   TvShell::create({.child = ZelWorkspace::create({.child = navigatorContent})});
//
// The workspace sits outside every route, so the panel survives navigation; the panel and
// its behaviour live in workspace/.

#include <memory>

#include "app/features/assistant/zel_route_observer.h"
#include "app/features/assistant/zel_controller.h"
#include "app/utils/navigation/root_navigator.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The assistant's conversation (one for the process): ZelController::instance().
ZelController& zelController();
// The application's root navigator key (one for the process): rootNavigatorKey().
inline const toolkit::ui::GlobalKeyRef& zelNavigatorKey() { return rootNavigatorKey(); }
// The assistant's route observer, the root navigator's first observer (one for the process).
const std::shared_ptr<ZelRouteObserver>& zelRouteObserver();

struct ZelWorkspaceProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class ZelWorkspace final : public toolkit::ui::PropsWidget<ZelWorkspace, toolkit::ui::StatefulWidget, ZelWorkspaceProps> {
 public:
  // Keys of the panel's parts, for tests and focus.
  static constexpr const char* kPanelKey = "zel_panel";
  static constexpr const char* kInputKey = "zel_input";
  static constexpr const char* kSendKey = "zel_send";
  static constexpr const char* kRefreshKey = "zel_refresh";
  static constexpr const char* kClearKey = "zel_clear";
  static constexpr const char* kCloseKey = "zel_close";
  static constexpr const char* kHeightKey = "zel_height";
  static constexpr const char* kOlderKey = "zel_older";
  static constexpr const char* kSignInKey = "zel_sign_in";
  static constexpr const char* kErrorKey = "zel_error";
  static constexpr const char* kThinkingKey = "zel_thinking";
  static constexpr const char* kListKey = "zel_messages";
  // A prompt chip's key is this prefix and its translation key ("zel_chip_zel_prompt_vpn").
  static constexpr const char* kChipKeyPrefix = "zel_chip_";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
