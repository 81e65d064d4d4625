#pragma once

// What the support and the settings page open with when the assistant opens them (the
// destinations app_route::support and app_route::settings).

#include <functional>
#include <string>

#include "app/services/support/support_request_kind.h"

namespace korvel::app {

struct SupportRoute {
  SupportSource source = SupportSource::appSupport;
  // Prefilled into the message field.
  std::string text;
  SupportCategory category = SupportCategory::connection;
};

struct SettingsRoute {
  // Called after a successful sign-out.
  std::function<void()> onLogout;
};

}  // namespace korvel::app
