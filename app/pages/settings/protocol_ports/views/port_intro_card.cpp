#include "app/pages/settings/protocol_ports/views/port_intro_card.h"

#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortIntroCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool custom = props.customCount > 0;
  const ui::Color tone = portToneColor(custom ? PortTone::accent : PortTone::success);
  const std::string status =
      custom ? texts.tr("ports_n_custom", {{"n", std::to_string(props.customCount)}}) : texts.tr("ports_all_default");
  ui::WidgetPtr content = ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Text::create({.data = texts.tr("ports_intro_body"),
                             .style = portTextStyle(13, ui::FontWeight::w400, ui::Color{0xCCFFFFFF})}),
           ui::SizedBox::create({.height = 12}),
           ui::Row::create(
               {.children = {
                    ui::Icon::create({.icon = custom ? AppIcons::tune : ui::Icons::check, .size = 16, .color = tone}),
                    ui::SizedBox::create({.width = 6}),
                    ui::Expanded::create(
                        {.child = ui::Text::create(
                             {.data = status, .style = portTextStyle(13, ui::FontWeight::w600, tone)})})}})}});
  return PortCard::create({.key = props.key ? ui::KeyRef() : ui::ValueKey<std::string>::make(kKey),
                           .icon = AppIcons::hub,
                           .title = texts.tr("ports_intro_title"),
                           .content = std::move(content)});
}

}  // namespace korvel::app
