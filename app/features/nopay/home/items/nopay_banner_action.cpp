#include "app/features/nopay/home/items/nopay_banner_action.h"

#include <string>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayBannerAction::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 10, 10, 10)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::accent, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create(
           {.children = {ui::Expanded::create(
                             {.child = ui::Text::create(
                                  {.data = texts.tr("nopay.home.offer_title", {{"minutes", std::to_string(props.minutes)}}),
                                   .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14},
                                   .maxLines = 2,
                                   .overflow = ui::TextOverflow::ellipsis})}),
                         ui::SizedBox::create({.width = 10}),
                         TextByIconButton::create({.key = ui::ValueKey<std::string>::make(kButtonKey),
                                                   .label = texts.tr("nopay.home.start_short"),
                                                   .onPressed = props.onTap,
                                                   .height = 40,
                                                   .fontSize = 14,
                                                   .fit = true})}})});
}

}  // namespace korvel::app
