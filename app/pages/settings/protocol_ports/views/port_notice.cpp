#include "app/pages/settings/protocol_ports/views/port_notice.h"

#include "app/widgets/notice_impression.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortNotice::build(ui::BuildContext&) const {
  const ui::Color tone = portToneColor(props.tone);
  ui::WidgetList lines{ui::Text::create({.data = props.title, .style = portTextStyle(14, ui::FontWeight::w600)})};
  if (props.body && !props.body->empty()) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(ui::Text::create(
        {.data = *props.body, .style = portTextStyle(13, ui::FontWeight::w400, ui::Color{0xCCFFFFFF})}));
  }
  ui::WidgetPtr box = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration =
           ui::BoxDecoration{.color = tone.withOpacity(0.12),
                             .border = ui::Border::all(ui::BorderSide{.color = tone.withOpacity(0.35), .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {
                ui::Icon::create({.icon = props.icon, .size = 22, .color = tone}), ui::SizedBox::create({.width = 12}),
                ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                   .children = std::move(lines)})})}})});
  return NoticeImpression::create({.reason = kReason,
                                   .severity = portToneSeverity(props.tone, true),
                                   .presentation = "banner",
                                   .identity = props.title + "\n" + props.body.value_or(""),
                                   .child = std::move(box)});
}

}  // namespace korvel::app
