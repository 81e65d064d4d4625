#pragma once

// Opens the Draxo diagnostics sheet (DraxoDiagnosticsSheet) from the settings page:
//
//   toolkit::async::Future<void> closed = showDraxoDiagnosticsSheet(context());
//
// It reads the journal and the engine's state from the runner and the stored mode, then
// shows the sheet with the production operations (DraxoCanary::setDiagnosticMode, the
// runner's journal clear, the assistant's ZelController::openWithDraft). Picking a mode
// changes no running tunnel: the next Draxo start reads it.

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// Opens the sheet over `page`; completes when it is closed (at once when the page closed
// while the journal was being read).
toolkit::async::Future<void> showDraxoDiagnosticsSheet(toolkit::ui::BuildContext& page);

}  // namespace korvel::app
