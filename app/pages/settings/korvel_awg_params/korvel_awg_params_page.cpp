#include "app/pages/settings/korvel_awg_params/korvel_awg_params_page.h"

#include <utility>

#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr KorvelAWGParamsPage::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("korvel_awg_params_title")})}),
                         ui::Expanded::create({.child = ui::ListView::create(
                                                   {.padding = ui::EdgeInsets::all(24),
                                                    .children = {KorvelAWGParamsSection::create({.serviceId = props.serviceId,
                                                                                                 .load = props.load,
                                                                                                 .save = props.save,
                                                                                                 .confirmPolls = 60,
                                                                                                 .pollPause = std::chrono::seconds(3)})}})})}})});
}

}  // namespace korvel::app
