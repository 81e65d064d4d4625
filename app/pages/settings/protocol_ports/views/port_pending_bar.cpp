#include "app/pages/settings/protocol_ports/views/port_pending_bar.h"

#include <string>

#include "app/pages/settings/protocol_ports/views/port_dot.h"
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortPendingBar::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Container::create(
      {.key = props.key ? ui::KeyRef() : ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 12, 12, 12)),
       .decoration =
           ui::BoxDecoration{.color = ui::Color{0xF0141E33},
                             .border = ui::Border::all(ui::BorderSide{.color = ui::Color{0x33FFC56B}, .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(18)),
                             .boxShadow = {{.color = ui::Color{0x66000000}, .blurRadius = 24}}},
       .child = ui::Row::create(
           {.children = {
                PortDot::create({}), ui::SizedBox::create({.width = 10}),
                ui::Expanded::create(
                    {.child = ui::Column::create(
                         {.mainAxisSize = ui::MainAxisSize::min,
                          .crossAxisAlignment = ui::CrossAxisAlignment::start,
                          .children = {ui::Text::create(
                                           {.data = texts.tr("ports_pending_n", {{"n", std::to_string(props.count)}}),
                                            .style = portTextStyle(14, ui::FontWeight::w600)}),
                                       ui::Text::create({.data = texts.tr("ports_pending_hint"),
                                                         .style = portTextStyle(12, ui::FontWeight::w400,
                                                                                ui::Color{0xB3FFFFFF})})}})}),
                ui::SizedBox::create({.width = 10}),
                PortPrimaryButton::create({.key = ui::ValueKey<std::string>::make(kApplyKey),
                                           .label = texts.tr("ports_apply"),
                                           .onPressed = props.onApply,
                                           .compact = true})}})});
}

}  // namespace korvel::app
