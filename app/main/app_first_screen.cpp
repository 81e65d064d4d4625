#include "app/main/app_first_screen.h"

#include <utility>

#include "app/main/gate/startup_gate.h"
#include "app/main/root/my_app.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::makeReadyFuture;

MyAppServices appRootServices(const std::shared_ptr<AppMain>& main, MyAppServices services) {
  std::weak_ptr<AppMain> weak = main;
  services.refreshTokenOnce = [weak] {
    std::shared_ptr<AppMain> m = weak.lock();
    return m ? m->refreshTokenOnce() : makeReadyFuture();
  };
  services.launchArguments = main->desktopLaunchArgs();
  return services;
}

ui::WidgetPtr appFirstScreen(std::shared_ptr<AppMain> main, MyAppServices given,
                             std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> translations) {
  std::weak_ptr<AppMain> weak = main;
  MyAppServices services = appRootServices(main, std::move(given));
  return StartupGate::create(
      {.startup = [weak] {
         std::shared_ptr<AppMain> m = weak.lock();
         return m ? m->startup() : makeReadyFuture();
       },
       .app = [services = std::move(services)](ui::BuildContext&) { return MyApp::create({.services = services}); },
       .timeout = AppMain::kGateTimeout,
       .report = [weak](const std::string& kind, const StartupGateFacts& facts) {
         if (std::shared_ptr<AppMain> m = weak.lock()) m->reportStartupGate(kind, facts.step, facts.waitedMs);
       },
       .resetNetwork = [weak] {
         std::shared_ptr<AppMain> m = weak.lock();
         return m ? m->resetWindowsNetwork() : makeReadyFuture(NetworkResetReport{});
       },
       .openSupport = [weak] {
         std::shared_ptr<AppMain> m = weak.lock();
         return m ? m->openStartupSupport() : makeReadyFuture(false);
       },
       .currentStep = [weak] {
         std::shared_ptr<AppMain> m = weak.lock();
         return m ? m->currentStep() : std::string();
       },
       .translations = std::move(translations)});
}

}  // namespace korvel::app
