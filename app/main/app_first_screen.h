#pragma once

// The first screen of a run: the start-up gate wired to the app's entry (its start-up
// steps, the current step, the gate reports, the network reset and the support link),
// which shows the application root once the steps are done. The root refreshes the token
// with the entry's routine and hands the tray the launch arguments the entry kept.
//
//   binding.attachRootWidget(localisationRoot(appFirstScreen(main, defaultMyAppServices())));

#include <functional>
#include <memory>

#include "app/main/app_main.h"
#include "app/main/root/my_app_services.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// `translations`: the translation service's current texts, for the recovery screen shown
// where no translation scope lies above it.
toolkit::ui::WidgetPtr appFirstScreen(
    std::shared_ptr<AppMain> main, MyAppServices services,
    std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> translations = nullptr);

// The root's services with the entry's own: its token refresh routine and the launch
// arguments it kept.
MyAppServices appRootServices(const std::shared_ptr<AppMain>& main, MyAppServices services);

}  // namespace korvel::app
