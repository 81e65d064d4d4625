#pragma once

// The tray's steps that reach above the services: the quit dialog (the app's confirm dialog)
// and the test drive's lines (NopayTraySource, attached by the test drive's home hooks). The
// rest are the services' defaults.
//
//   DesktopTray::configure({.tray = icon, .windows = windows, .services = wiredTrayServices()});

#include <optional>

#include "app/services/tray/desktop_tray_services.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// The quit dialog over `context`: confirm disconnects and quits (true), the other button
// keeps the app in the tray (false), none when dismissed.
toolkit::async::Future<std::optional<bool>> askTrayQuit(toolkit::ui::BuildContext& context, TrayQuitDialog dialog);

// Every step of the tray, with the quit dialog and the test drive's lines filled in.
DesktopTrayServices wiredTrayServices();

}  // namespace korvel::app
