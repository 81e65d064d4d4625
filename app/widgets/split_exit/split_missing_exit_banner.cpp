/*
 * Draws a fixed notice, icon with title and body above an end-aligned button, and wraps it in a
 * NoticeImpression. Whether onChoose is set decides both if the button works and how it is
 * coloured, so the caller turns it off by passing no callback. The number of missing destinations
 * never appears in the text; it only becomes the identity of the report. The box is drawn for any
 * number, 0 included, so the decision to show it lies with the caller.
 */
#include "app/widgets/split_exit/split_missing_exit_banner.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SplitExitPalette::amber;

// The key is made on the first call and the same one is handed out from then on; initialising a
// local static is thread-safe. The value is fixed, so it suits one banner on a screen, not several
// side by side.
ui::KeyRef SplitMissingExitBanner::boxKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("split-missing-banner");
  return key;
}
ui::KeyRef SplitMissingExitBanner::chooseKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("split-missing-choose");
  return key;
}

ui::WidgetPtr SplitMissingExitBanner::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // Captures nothing and takes the string by value, so a translated text can be moved through into
  // the widget. It sets no line limit, which lets long translations of the title and body take the
  // lines they need.
  auto text = [](std::string value, double size, ui::Color colour, ui::FontWeight weight) {
    return ui::Text::create({.data = std::move(value),
                             .style = ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight}});
  };
  // Grey and inert while the screen has no choice to offer.
  const ui::Color buttonColour = props.onChoose ? amber : detail::SplitExitPalette::inert;
  // The label carries a colour of its own besides the one in the button style, so buttonColour has
  // to reach both places. With only one of them changed, an inert button would be part grey and
  // part amber.
  ui::WidgetPtr box = ui::Container::create({
      .key = boxKey(),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 12, 14, 6)),
      .decoration = ui::BoxDecoration{
          .color = amber.withOpacity(0.10),
          .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.45), .width = 1}),
          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {
              ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = {
                  ui::Icon::create({.icon = AppIcons::linkOff, .size = 22, .color = amber}),
                  ui::SizedBox::create({.width = 10}),
                  ui::Expanded::create({.child = ui::Column::create({
                      .mainAxisSize = ui::MainAxisSize::min,
                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                      .children = {text(texts.tr("split_missing_title"), 15, KorvelPalette::white, ui::FontWeight::w700),
                                   ui::SizedBox::create({.height = 4}),
                                   text(texts.tr("split_missing_body"), 13, KorvelPalette::muted,
                                        ui::FontWeight::w400)},
                  })}),
              }}),
              ui::Align::create({.alignment = ui::AlignmentDirectional::centerEnd,
                                 .child = ui::TextButton::create(
                                     {.key = chooseKey(),
                                      .onPressed = props.onChoose,
                                      .style = ui::ButtonStyle{.foregroundColor = buttonColour},
                                      .child = text(texts.tr("split_missing_button"), 14, buttonColour,
                                                    ui::FontWeight::w700)})}),
          },
      }),
  });
  // Two missing destinations give the identity "2" and a third makes it "3", a new one. Exchanging
  // one missing destination for another leaves the count and so the identity as they were. The
  // service id is optional and is passed on as it is, also when there is none.
  return NoticeImpression::create({.reason = kReason,
                                   .severity = "warning",
                                   .presentation = "banner",
                                   .identity = std::to_string(props.missing),
                                   .serviceId = props.serviceId,
                                   .child = std::move(box)});
}

}  // namespace korvel::app
