/*
 * Builds a page from a column with the app bar on top and one translated message centred in the
 * height that is left. The widget keeps no state: the message is looked up through the build
 * context, and the way back is left entirely to the app bar. The text carries kTextKey so that it
 * can be found without knowing its translation.
 */
#include "app/features/business/account_changed/company_account_changed.h"

#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CompanyAccountChanged::build(ui::BuildContext& context) const {
  // Needs a Localizations above the page, which is why the test pushes it inside the app wrapper.
  const std::string text = ui::Localizations::of(context).tr("business_error_account_changed");
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({}),
                         ui::Expanded::create({.child = ui::Center::create(
                                                   {.child = ui::Padding::create(
                                                        {.padding = ui::EdgeInsets::symmetric({.horizontal = 32}),
                                                         .child = BodySimpleText::create(
                                                             {.key = ui::ValueKey<std::string>::make(kTextKey),
                                                              .text = text,
                                                              .fontSize = 16})})})})}})});
}

}  // namespace korvel::app
