#pragma once

// StartupGate: the first screen. It shows the splash while the start-up steps run and the
// application as soon as they are done. When they take longer than `timeout` (18 s) it
// shows the recovery screen: continue into the application anyway, wait again, reset the
// network or open the support page. Each time the gate gets stuck, recovers, or the user
// picks a recovery action, it reports the running step and the time waited:
//
//   StartupGate::create({.startup = [main] { return main->startup(); },
//                        .app = [](BuildContext&) { return MyApp::create({...}); },
//                        .report = [main](const std::string& kind, const StartupGateFacts& f) {
//                          main->reportStartupGate(kind, f.step, f.waitedMs); },
//                        .resetNetwork = [main] { return main->resetWindowsNetwork(); },
//                        .openSupport = [main] { return main->openStartupSupport(); },
//                        .currentStep = [main] { return main->currentStep(); }});
//
// Reports, in order of their causes: "stuck" (each time the timer fires), "retry",
// "continue", "reset_network", "support" (each press), "recovered" (once, when the start-up
// finishes after a "stuck" and before the user continued). The waited time counts from the
// creation of the gate's state. The start-up routine runs once, when the gate is first
// shown; a failing routine counts as finished (logged "[STARTUP] gate failed: <error>"). A
// network reset or the support link is waited for at most 8 s; a failing report is logged
// and ignored. A reset whose every stop confirmed (or that failed as a whole) returns to the
// splash and the timer; one that names stops that did not confirm keeps the recovery screen
// up, saying which, so that the user chooses again. Everything runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/main/gate/network_reset.h"
#include "lib/time/clock.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// What every gate report carries.
struct StartupGateFacts {
  std::string step;  // the start-up step running at the report
  std::int64_t waitedMs = 0;
};

struct StartupGateProps {
  toolkit::ui::KeyRef key;
  // The start-up routine; run once, when the gate is first shown.
  std::function<toolkit::async::Future<void>()> startup;
  // The application screen, shown once the gate is done.
  toolkit::ui::WidgetBuilder app;
  time::Duration timeout = std::chrono::seconds(18);
  std::function<void(const std::string& kind, const StartupGateFacts& facts)> report;
  // The network reset; its report names the stops that did not confirm.
  std::function<toolkit::async::Future<NetworkResetReport>()> resetNetwork;
  std::function<toolkit::async::Future<bool>()> openSupport;
  // The start-up step running now (empty before the first).
  std::function<std::string()> currentStep;
  // The screen while waiting; unset: the app's splash screen.
  toolkit::ui::WidgetBuilder splash;
  // The translation service's current texts, for the recovery screen where no translation
  // scope lies above the gate.
  std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> translations;
};

class StartupGate final
    : public toolkit::ui::PropsWidget<StartupGate, toolkit::ui::StatefulWidget, StartupGateProps> {
 public:
  // How long a network reset or the support link is waited for.
  static constexpr time::Duration kActionBound = std::chrono::seconds(8);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
