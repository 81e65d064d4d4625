#include "app/features/nopay/settings/nopay_server_settings_page.h"

#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> NopayServerSettingsPage::createState() const {
  return std::make_shared<NopayServerSettingsState>();
}

ui::WidgetPtr NopayServerSettingsState::build(ui::BuildContext& context) {
  const std::string title = ui::Localizations::of(context).tr("server_settings");
  return PrimaryBackground::create(
      {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = {KorvelAppBar::create(
                                        {.title = AppBarTitleText::create({.text = title})})}})});
}

}  // namespace korvel::app
