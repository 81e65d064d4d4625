/*
 * Draws a notice in place of a picker: the service's title when there is one, then a muted line
 * saying the change is unavailable. The page keeps no state and works everything out from its
 * props and the ambient texts at each build.
 */
#include "app/pages/locations/change_location_page.h"

#include "app/models/service_location_label.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr ChangeLocationPage::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList body;
  // A null service is a valid input, so it must be tested before serviceLocationLabel()
  // dereferences it; the notice then becomes the first line. The language code goes along because
  // the label depends on the user's language.
  if (props.service) {
    body.push_back(BodyTitleText::create(
        {.text = serviceLocationLabel(*props.service, texts.languageCode()).title, .fontSize = 20}));
    body.push_back(ui::SizedBox::create({.height = 12}));
  }
  body.push_back(
      BodySimpleText::create({.text = texts.tr("change_location_unavailable"), .color = KorvelPalette::muted}));
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("change_location")})}),
                ui::Expanded::create(
                    {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(24),
                                                   .child = ui::Column::create({.children = std::move(body)})})})}})});
}

}  // namespace korvel::app
