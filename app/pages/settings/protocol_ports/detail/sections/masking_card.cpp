/*
 * Shows whether the masking parameters are standard or custom and offers a link to their page. The
 * parameters only choose the marked segment, and the link's tap goes to onAdvanced. The card
 * changes nothing itself, so a new state appears only when the caller builds it again.
 */
#include "app/pages/settings/protocol_ports/detail/sections/masking_card.h"

#include <string>

#include "app/pages/settings/protocol_ports/detail/sections/two_segments.h"
#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Of the parameters only isCustom is read. The link does not depend on them, so it is there and
// reacts even while they are still unknown.
ui::WidgetPtr maskingCard(const std::optional<KorvelAWGParams>& awg, const toolkit::l10n::Localizations& texts,
                          const std::function<void()>& onAdvanced) {
  std::optional<int> selected;
  // Unknown parameters have to stay apart from standard ones, so `selected` is left empty without
  // them and TwoSegments marks neither side. With them, isCustom false gives 0 and true gives 1,
  // which has to match the order of the labels below.
  if (awg) selected = awg->isCustom ? 1 : 0;
  const ui::Color accent = portToneColor(PortTone::accent);
  // TwoSegments gets no onTap, which makes it a plain display. The link below sets the opaque hit
  // test so that a tap counts over its whole area, including the vertical padding and the empty
  // space beside the text, and not just on the letters and the icon.
  return PortCard::create({
      .key = ui::ValueKey<std::string>::make("masking"),
      .icon = AppIcons::shield,
      .title = texts.tr("ports_mask_title"),
      .content = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {
              TwoSegments::create({.key = ui::ValueKey<std::string>::make("mask-state"),
                                   .labels = {texts.tr("ports_mask_standard"), texts.tr("ports_mask_custom")},
                                   .selected = selected}),
              ui::SizedBox::create({.height = 10}),
              ui::Text::create({.data = texts.tr("ports_mask_body"),
                                .style = portTextStyle(12, ui::FontWeight::w400, ui::Color(0xFF8A97B3))}),
              ui::SizedBox::create({.height = 6}),
              ui::GestureDetector::create({
                  .key = ui::ValueKey<std::string>::make("mask-advanced"),
                  .onTap = [onAdvanced] {
                    // The handler holds its own copy of the callback, since the reference passed
                    // in may be gone by the time of the tap. An empty callback would throw if
                    // called, so it is tested first.
                    if (onAdvanced) onAdvanced();
                  },
                  .behavior = ui::HitTestBehavior::opaque,
                  .child = ui::Padding::create({
                      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 8})),
                      .child = ui::Row::create({.children = {ui::Flexible::create({.child = ui::Text::create(
                                                                 {.data = texts.tr("ports_mask_advanced"),
                                                                  .style = portTextStyle(14, ui::FontWeight::w600, accent)})}),
                                                             ui::SizedBox::create({.width = 4}),
                                                             ui::Icon::create({.icon = ui::Icons::chevronRight,
                                                                               .size = 18,
                                                                               .color = accent})}}),
                  }),
              }),
          },
      }),
  });
}

}  // namespace korvel::app
