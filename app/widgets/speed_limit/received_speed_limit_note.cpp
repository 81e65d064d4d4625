/*
 * Lays out a speed icon beside two stacked texts: the limit with its rates, and a smaller remark
 * beneath. The build first turns the rates into text, then places that text in the sentence for an
 * owner's or a company's limit. It keeps no state and does not look the limit up, so the caller
 * must pass a new one when it changes.
 */
#include "app/widgets/speed_limit/received_speed_limit_note.h"

#include <string>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/speed_limit/speed_limit_texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

const ui::IconData kSpeed{0xe9e4};

// Has no default weight, unlike many style helpers: the two texts differ in size, colour and
// weight, so each states all three.
ui::TextStyle noteStyle(double size, ui::Color color, ui::FontWeight weight) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace

ui::WidgetPtr ReceivedSpeedLimitNote::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string value = speedLimitValueText(texts, props.limit.downloadKbps, props.limit.uploadKbps);
  // The company flag changes just the sentence; the rates are worded the same way in both cases
  // and fill {value}.
  const std::string line =
      texts.tr(props.company ? "speed_limit_company_limited" : "speed_limit_owner_limited", {{"value", value}});
  // Start alignment keeps the icon at the top when the text wraps. The Expanded gives the texts
  // the width left after the icon and gap: in a row 200 wide, 200 - 18 - 8 = 174. Neither text
  // sets a line limit, so long translations may take several lines.
  return ui::Row::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Icon::create({.icon = kSpeed, .size = 18, .color = KorvelPalette::caption}),
           ui::SizedBox::create({.width = 8}),
           ui::Expanded::create({.child = ui::Column::create(
                                     {.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                      .children = {
                                          ui::Text::create({.data = line,
                                                            .style = noteStyle(13, KorvelPalette::white,
                                                                               ui::FontWeight::w500)}),
                                          ui::SizedBox::create({.height = 2}),
                                          ui::Text::create({.data = texts.tr("speed_limit_draxo_only"),
                                                            .style = noteStyle(11, KorvelPalette::muted,
                                                                               ui::FontWeight::w400)}),
                                      }})}),
       }});
}

}  // namespace korvel::app
